#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Resident memory of the window beside the floor (a window that only reads, splits and shows
# each line), in one run, each reading its own simulated board at the same rate, both under
# one Xvfb server. The window runs as `make run` runs it (history on, no MQTT broker, no
# logging, no posting); neither History nor Home Automation window is open.
#
#     scripts/measure-memory.sh [BUILD_DIR]
#
# Environment: MEASURE_SECONDS (default 60), MEASURE_RATE (lines a second, default 300).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/simulated-board.sh"
build=$(cd "${1:-$root/build}" && pwd)
seconds=${MEASURE_SECONDS:-60}
rate=${MEASURE_RATE:-300}
window=$build/bin/ventaro
floor=$build/bin/ventaro-floor
sim=$build/bin/ventaro-board-sim
require_tools measure-memory "$window" "$floor" "$sim"
command -v Xvfb >/dev/null || { echo "measure-memory: Xvfb is missing (make deps)" >&2; exit 1; }

run=$root/.measure-memory
rm -rf "$run"
mkdir -p "$run"
trap stop_background EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$run/xvfb.log" 2>&1 &
pids+=($!)
sleep 1

for which in window floor; do
    "$sim" --link "$run/$which.link" --rate "$rate" >"$run/$which.sim.log" 2>&1 &
    pids+=($!)
done
for _ in $(seq 100); do [[ -e $run/window.link && -e $run/floor.link ]] && break; sleep 0.1; done

make_profile_dirs "$run/profile"
cat >"$run/profile/config/ventaroprefs.txt" <<PREFS
PrefFileVer	1
SerialPortStr:	$run/window.link
WindowTop:	16
WindowLeft:	16
PREFS
(
    use_profile "$run/profile" "$run/window.link"
    export DISPLAY=$display QT_QPA_PLATFORM=xcb
    exec "$window"
) >"$run/window.log" 2>&1 &
window_pid=$!
pids+=($window_pid)
DISPLAY=$display QT_QPA_PLATFORM=xcb "$floor" "$run/floor.link" >"$run/floor.log" 2>&1 &
floor_pid=$!
pids+=($floor_pid)

sleep "$seconds"
rss() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
w=$(rss $window_pid)
f=$(rss $floor_pid)
echo "| program | resident memory after ${seconds} s at ${rate} lines/s |"
echo "|---|---|"
echo "| floor (reads, splits, shows each line) | $f kB |"
echo "| window | $w kB |"
awk -v w="$w" -v f="$f" 'BEGIN { printf "| ratio | **%.2f×** |\n", w / f }'
