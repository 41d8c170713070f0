#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Resident memory and CPU of ventaro-service beside the window, in one run: each reads its own
# simulated board at the same rate, logs every 0.1 minute and posts every reading and every
# tick to a local recording server. Then the service alone with no board (its idle cost while
# it looks for the port every two seconds).
#
#     scripts/measure-service.sh [BUILD_DIR]
#
# Environment: MEASURE_SECONDS (the span measured at each rate, after 10 s of warm-up; default
# 60), MEASURE_RATES (default "2 300"). Prints a Markdown table; the files are in .measure/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/simulated-board.sh"
build=$(cd "${1:-$root/build}" && pwd)
seconds=${MEASURE_SECONDS:-60}
rates=${MEASURE_RATES:-2 300}
window=$build/bin/ventaro
service=$build/bin/ventaro-service
sim=$build/bin/ventaro-board-sim
server=$build/bin/ventaro-soak-server
require_tools measure "$window" "$service" "$sim" "$server"
command -v xvfb-run >/dev/null || { echo "measure: xvfb-run is missing (make deps)" >&2; exit 1; }

run=$root/.measure
rm -rf "$run"
mkdir -p "$run"
hz=$(getconf CLK_TCK)

start_recording_server "$server" "$run"
for _ in $(seq 100); do [[ -s $run/server.port ]] && break; sleep 0.1; done
port=$(cat "$run/server.port")

# A profile for one program: folders and a preferences file naming `$2` as the port.
profile() {
    local dir=$1 board=$2
    make_profile_dirs "$dir"
    write_measuring_prefs "$dir/config/ventaroprefs.txt" "$board" "$port" "$dir/home/Documents/WindData.csv"
}

# Starts a program in a profile; prints its process id.
start() {
    local which=$1 dir=$2 board=$3
    (
        use_profile "$dir" "$board"
        if [[ $which == window ]]; then
            export VENTARO_APP=$window VENTARO_PID_FILE=$dir/app.pid
            exec xvfb-run -a -s "-screen 0 800x600x24" \
                bash -c '"$VENTARO_APP" & echo $! >"$VENTARO_PID_FILE"; wait $!'
        else
            unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
            echo $BASHPID >"$dir/app.pid"
            exec "$service"
        fi
    ) >"$dir/app.log" 2>&1 &
    pids+=($!)
}

pid_of() {
    local dir=$1
    for _ in $(seq 100); do [[ -s $dir/app.pid ]] && break; sleep 0.1; done
    cat "$dir/app.pid"
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

echo "| rate | program | resident memory | CPU (share of one core) |"
echo "|---|---|---|---|"
for rate in $rates; do
    declare -A pid=()
    for which in window service; do
        dir=$run/$which-$rate
        link=$dir/board
        mkdir -p "$dir"
        "$sim" --link "$link" --rate "$rate" >"$dir/board-sim.log" 2>&1 &
        pids+=($!)
        for _ in $(seq 100); do [[ -e $link ]] && break; sleep 0.1; done
        profile "$dir" "$link"
        start "$which" "$dir" "$link"
        pid[$which]=$(pid_of "$dir")
    done
    sleep 10
    declare -A before=()
    for which in window service; do before[$which]=$(cpu_ticks "${pid[$which]}"); done
    sleep "$seconds"
    for which in window service; do
        used=$(( $(cpu_ticks "${pid[$which]}") - before[$which] ))
        cpu=$(awk -v t="$used" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f %%", 100 * t / hz / s }')
        echo "| $rate lines/s | $which | $(rss_kb "${pid[$which]}") kB | $cpu |"
        kill -TERM "${pid[$which]}"
    done
    sleep 2
done

# Idle: the service with no board, looking for its port every two seconds.
dir=$run/service-idle
mkdir -p "$dir"
profile "$dir" "$dir/no-board"
start service "$dir" "$dir/no-board"
idle=$(pid_of "$dir")
sleep 5
before=$(cpu_ticks "$idle")
sleep "$seconds"
used=$(( $(cpu_ticks "$idle") - before ))
cpu=$(awk -v t="$used" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f %%", 100 * t / hz / s }')
echo "| no board | service | $(rss_kb "$idle") kB | $cpu |"
kill -TERM "$idle"
