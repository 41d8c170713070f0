#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs ventaro-service against the simulated interface board in the isolated profile (.run/ in
# the repository, as `make run` uses), printing its journal lines to the terminal until Ctrl+C.
#
#     scripts/run-service.sh [BUILD_DIR]        (make run-service calls it with the build folder)
#
# The service reads .run/config/ventaro-service.txt: the profile's preferences with the
# simulator's port, logging on, and a log line every VENTARO_LOG_INTERVAL minutes (default 0.1,
# a line every 6 s) into .run/home/Documents/WindData.csv.
#
# Environment: VENTARO_SIM_RATE (lines a second, default 5), VENTARO_LOG_INTERVAL.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/simulated-board.sh"
build=$(cd "${1:-$root/build}" && pwd)
service=$build/bin/ventaro-service
sim=$build/bin/ventaro-board-sim
require_tools run-service "$service" "$sim"

run=$root/.run
link=$run/ventaro-board
make_profile_dirs "$run"
start_simulator run-service "$sim" "$link" "${VENTARO_SIM_RATE:-5}" "$run/board-sim.log"

# The window's profile preferences (when a run of the window saved some), with the board's
# port and logging on. The window's own file is left as it is.
prefs=$run/config/ventaro-service.txt
{
    grep -Ev '^(SerialPortStr|AutoLogStart|LogInterval):' "$run/config/ventaroprefs.txt" 2>/dev/null || true
    printf 'SerialPortStr:\t%s\nAutoLogStart:\tTrue\nLogInterval:\t%s\n' "$link" "${VENTARO_LOG_INTERVAL:-0.1}"
} >"$prefs"

use_profile "$run" "$link"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

echo "run-service: board at $link ($(head -n1 "$run/board-sim.log")); log in $HOME/Documents/WindData.csv; Ctrl+C stops"
status=0
"$service" --config "$prefs" || status=$?
exit "$status"
