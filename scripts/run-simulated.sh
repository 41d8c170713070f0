#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs Ventaro against the simulated interface board, in a profile of its own (.run/ in the
# repository: preferences, home and Documents folders), so nothing of the user's is touched.
#
#     scripts/run-simulated.sh [BUILD_DIR]        (make run calls it with the build folder)
#
# With a display the program runs until you quit it. Without one it runs under Xvfb, saves a
# screenshot after a few seconds, prints where, and stops the program with SIGTERM (its
# orderly shutdown). The simulator is stopped at the end either way.
#
# Environment: VENTARO_SIM_RATE (lines a second, default 5), VENTARO_SHOT_AFTER (seconds before
# the headless screenshot, default 4). The headless run also opens the History window
# (VENTARO_OPEN_HISTORY) so the picture shows it beside the main window.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/simulated-board.sh"
build=$(cd "${1:-$root/build}" && pwd)
app=$build/bin/ventaro
sim=$build/bin/ventaro-board-sim
shot_tool=$build/bin/ventaro-screenshot
require_tools run-simulated "$app" "$sim" "$shot_tool"

run=$root/.run
link=$run/ventaro-board
make_profile_dirs "$run"

# The simulated board, reachable through a fixed link in the profile.
start_simulator run-simulated "$sim" "$link" "${VENTARO_SIM_RATE:-5}" "$run/board-sim.log"

headless=0
[[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]] && headless=1

# The profile's preferences: whatever an earlier run saved, with the board's port set. A
# headless run also places the window where the screenshot frames it.
prefs=$run/config/ventaroprefs.txt
touch "$prefs"
drop='^SerialPortStr:'
((headless)) && drop='^(SerialPortStr|WindowTop|WindowLeft):'
{
    grep -Ev "$drop" "$prefs" || true
    printf 'SerialPortStr:\t%s\n' "$link"
    ((headless)) && printf 'WindowTop:\t16\nWindowLeft:\t16\n'
} >"$prefs.new"
mv "$prefs.new" "$prefs"

use_profile "$run" "$link"

if ((!headless)); then
    echo "run-simulated: board at $link ($(head -n1 "$run/board-sim.log")); quit Ventaro to stop"
    status=0
    "$app" || status=$?
    exit "$status"
fi

# Headless: a virtual screen just larger than the window, a screenshot, then SIGTERM.
if ! command -v xvfb-run >/dev/null; then
    echo "run-simulated: no display and no xvfb-run (install xvfb: make deps)" >&2
    exit 1
fi
# Readable dates in the screenshot when the environment names no locale.
if [[ -z ${LC_ALL:-}${LC_TIME:-} && ${LANG:-C} =~ ^(C|POSIX)(\..*)?$ ]]; then
    export LANG=en_US.UTF-8
fi
shot=$run/screenshot.png
rm -f "$shot"
export VENTARO_APP=$app VENTARO_SHOT_TOOL=$shot_tool VENTARO_SHOT=$shot
export VENTARO_SHOT_AFTER=${VENTARO_SHOT_AFTER:-4}
export VENTARO_OPEN_HISTORY=1
xvfb-run -a -s "-screen 0 1640x700x24 -wr" bash -c '
    "$VENTARO_APP" &
    app_pid=$!
    sleep "$VENTARO_SHOT_AFTER"
    shot_status=0
    "$VENTARO_SHOT_TOOL" "$VENTARO_SHOT" || shot_status=$?
    kill -TERM "$app_pid" 2>/dev/null || true
    app_status=0
    wait "$app_pid" || app_status=$?
    [[ $shot_status -eq 0 ]] || exit "$shot_status"
    exit "$app_status"
'
echo "run-simulated: screenshot saved to $shot"
