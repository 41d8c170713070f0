#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A long run of the real program: Ventaro under Xvfb (or ventaro-service, with no display, when
# SOAK_APP=service) reading the board simulator, logging to a CSV file every 0.1 minute and
# posting every reading and every log tick to a local web server. At the end it checks that
#   - resident memory is within 2 MB (SOAK_RSS_SLACK_KB) of its value after the first minute,
#   - every log tick is in the file, 6 s apart,
#   - every line the simulator sent reached the program (one live post per reading).
#
#     scripts/soak.sh [BUILD_DIR]
#
# Environment: SOAK_MINUTES (default 10), SOAK_RATE (lines a second, default 10),
# SOAK_RSS_SLACK_KB (default 2048), SOAK_APP (window or service, default window). Everything
# goes into .soak/ in the repository; the memory samples are in .soak/rss.csv (seconds, kB).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/simulated-board.sh"
build=$(cd "${1:-$root/build}" && pwd)
minutes=${SOAK_MINUTES:-10}
rate=${SOAK_RATE:-10}
slack_kb=${SOAK_RSS_SLACK_KB:-2048}
kind=${SOAK_APP:-window}
case $kind in
    window) app=$build/bin/ventaro ;;
    service) app=$build/bin/ventaro-service ;;
    *) echo "soak: SOAK_APP must be window or service" >&2; exit 1 ;;
esac
sim=$build/bin/ventaro-board-sim
server=$build/bin/ventaro-soak-server
require_tools soak "$app" "$sim" "$server"
[[ $kind == service ]] || command -v xvfb-run >/dev/null ||
    { echo "soak: xvfb-run is missing (make deps)" >&2; exit 1; }

run=$root/.soak
rm -rf "$run"
make_profile_dirs "$run"
link=$run/ventaro-board
csv=$run/home/Documents/WindData.csv

start_recording_server "$server" "$run"
"$sim" --link "$link" --rate "$rate" >"$run/board-sim.log" 2>&1 &
sim_pid=$!
pids+=($sim_pid)
for _ in $(seq 100); do
    [[ -s $run/server.port && -e $link ]] && break
    sleep 0.1
done
[[ -s $run/server.port && -e $link ]] || { echo "soak: the server or the simulator did not start" >&2; exit 1; }
port=$(cat "$run/server.port")

write_measuring_prefs "$run/config/ventaroprefs.txt" "$link" "$port" "$csv"
printf 'WindowWidth:\t585\nWindowHeight:\t265\n' >>"$run/config/ventaroprefs.txt"

use_profile "$run" "$link"
export VENTARO_APP=$app VENTARO_PID_FILE=$run/app.pid
if [[ $kind == service ]]; then
    # No display at all; its journal lines go to app.log.
    (unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM; exec "$app") >"$run/app.log" 2>&1 &
    pids+=($!)
    echo $! >"$run/app.pid"
else
    xvfb-run -a -s "-screen 0 800x600x24" bash -c '"$VENTARO_APP" & echo $! >"$VENTARO_PID_FILE"; wait $!' \
        >"$run/app.log" 2>&1 &
    pids+=($!)
fi
for _ in $(seq 100); do [[ -s $run/app.pid ]] && break; sleep 0.1; done
app_pid=$(cat "$run/app.pid")

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status"; }
echo "soak: $kind, $minutes min at $rate lines/s, memory samples in $run/rss.csv"
echo "seconds,rss_kb" >"$run/rss.csv"
start=$SECONDS
baseline=
total=$((minutes * 60))
while ((SECONDS - start < total)); do
    sleep 5
    kill -0 "$app_pid" 2>/dev/null || { echo "soak: the program stopped early" >&2; cat "$run/app.log" >&2; exit 1; }
    kill -0 "$sim_pid" 2>/dev/null || { echo "soak: the simulator stopped early" >&2; cat "$run/board-sim.log" >&2; exit 1; }
    now=$((SECONDS - start))
    kb=$(rss)
    echo "$now,$kb" >>"$run/rss.csv"
    [[ -z $baseline && $now -ge 60 ]] && baseline=$kb
done
final=$(rss)

# Stop the board first so every line it sent can still be read, then the program (its orderly
# shutdown writes the stop banner).
kill -TERM "$sim_pid"
wait "$sim_pid" || true
sleep 2
kill -TERM "$app_pid"
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done

sent=$(sed -n 's/.*stopped after \([0-9]*\) lines.*/\1/p' "$run/board-sim.log" | tail -n1)
live=$(grep -c '^/live.php?' "$run/requests.txt" || true)
logposts=$(grep -c '^/log.php?' "$run/requests.txt" || true)
ticks=$(grep -scE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2},' "$csv" || true)
# Gaps between consecutive log lines, in seconds: all should be 6.
gaps=$(grep -sE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2},' "$csv" | cut -d, -f1 |
       while read -r stamp; do date -d "$stamp" +%s; done |
       awk 'NR > 1 { print $1 - prev } { prev = $1 }' | sort -n | uniq -c | tr '\n' ';')
expected_ticks=$((total / 6))

echo "soak: resident memory after 1 min ${baseline} kB, at the end ${final} kB (growth $((final - baseline)) kB)"
echo "soak: lines sent ${sent}, readings posted ${live}"
echo "soak: log lines ${ticks} (about ${expected_ticks} expected), log posts ${logposts}, gaps (count seconds) ${gaps}"

status=0
((final - baseline <= slack_kb)) || { echo "soak: FAIL memory grew by more than ${slack_kb} kB"; status=1; }
[[ $sent == "$live" ]] || { echo "soak: FAIL lines lost (sent $sent, read $live)"; status=1; }
((ticks >= expected_ticks - 1)) || { echo "soak: FAIL log ticks missing"; status=1; }
[[ $ticks == "$logposts" ]] || { echo "soak: FAIL log ticks and log posts differ"; status=1; }
[[ $gaps =~ ^[[:space:]]*[0-9]+[[:space:]]6\;$ ]] || { echo "soak: FAIL log ticks not 6 s apart"; status=1; }
# The orderly stop wrote the stop banner last.
tail -n 2 "$csv" | grep -q '^\*\*\*\*\* Logging Stopped ' || { echo "soak: FAIL no stop banner at the end of the log"; status=1; }
if [[ $kind == service ]]; then
    # One journal summary per log line, and none per reading.
    summaries=$(grep -cE '^(<6>)?Logged ' "$run/app.log" || true)
    journal=$(wc -l <"$run/app.log")
    echo "soak: journal lines ${journal}, of which log summaries ${summaries}"
    [[ $summaries == "$ticks" ]] || { echo "soak: FAIL journal summaries ($summaries) and log lines ($ticks) differ"; status=1; }
    ((journal < ticks + 20)) || { echo "soak: FAIL the journal has more than a line per tick"; status=1; }
fi
((status == 0)) && echo "soak: PASS"
exit "$status"
