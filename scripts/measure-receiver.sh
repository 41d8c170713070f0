#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Resident memory and CPU of ventaro-service while its board sends lines at the top rate
# (303 lines a second, 57600 baud) framed four ways: one line with CR LF a write, lines without
# CR LF one a write, the same bytes in 600-byte writes, and lines with CR LF whose every write
# ends inside the next line. Each service has a profile and a pseudo-terminal board of its own
# (scripts/lib/pty_writer.py); the services given run side by side for each framing, so two
# builds can be compared in one run.
#
#     scripts/measure-receiver.sh [SERVICE...]     (default: build/bin/ventaro-service)
#
# Environment: MEASURE_SECONDS (the span measured after 10 s of warm-up; default 60),
# MEASURE_RATE (lines a second, default 303), MEASURE_FRAMINGS (default all four). Prints a
# Markdown table; the files are in .measure-receiver/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/simulated-board.sh"
seconds=${MEASURE_SECONDS:-60}
rate=${MEASURE_RATE:-303}
framings=${MEASURE_FRAMINGS:-lines no-line-ends no-line-ends-600 mid-line}
services=("$@")
[[ ${#services[@]} -gt 0 ]] || services=("$root/build/bin/ventaro-service")
require_tools measure-receiver "${services[@]}"

run=$root/.measure-receiver
rm -rf "$run"
mkdir -p "$run"
trap stop_background EXIT
hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

echo "| framing | program | resident memory after 10 s | after $((seconds + 10)) s | CPU (share of one core) | readings accepted | \"Connection timed out.\" |"
echo "|---|---|---|---|---|---|---|"
for framing in $framings; do
    declare -A pid=() writer=() before=() rss0=()
    for i in "${!services[@]}"; do
        dir=$run/$framing-$i
        link=$dir/board
        make_profile_dirs "$dir"
        python3 "$root/scripts/lib/pty_writer.py" "$link" "$rate" "$framing" >"$dir/writer.log" 2>&1 &
        writer[$i]=$!
        pids+=($!)
        for _ in $(seq 100); do [[ -e $link ]] && break; sleep 0.1; done
        printf 'PrefFileVer\t1\nSerialPortStr:\t%s\n' "$link" >"$dir/config/ventaroprefs.txt"
        (
            use_profile "$dir" "$link"
            unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
            exec "${services[$i]}"
        ) >"$dir/service.log" 2>&1 &
        pid[$i]=$!
        pids+=($!)
    done
    sleep 10
    for i in "${!services[@]}"; do
        before[$i]=$(cpu_ticks "${pid[$i]}")
        rss0[$i]=$(rss_kb "${pid[$i]}")
    done
    sleep "$seconds"
    for i in "${!services[@]}"; do
        used=$(($(cpu_ticks "${pid[$i]}") - before[$i]))
        cpu=$(awk -v t="$used" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.1f %%", 100 * t / hz / s }')
        rss=$(rss_kb "${pid[$i]}")
        kill -TERM "${pid[$i]}" "${writer[$i]}"
        wait "${pid[$i]}" 2>/dev/null || true
        wait "${writer[$i]}" 2>/dev/null || true
        # The history the service recorded: readings in its seconds rows.
        db=$run/$framing-$i/home/.local/share/ventaro/history.sqlite
        accepted=$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("select coalesce(sum(n),0) from seconds").fetchone()[0])' "$db" 2>/dev/null || echo "?")
        timeouts=$(grep -c "Connection timed out." "$run/$framing-$i/service.log" || true)
        echo "| $framing | ${services[$i]#"$root"/} | ${rss0[$i]} kB | $rss kB | $cpu | $accepted | $timeouts |"
    done
done
