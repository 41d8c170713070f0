# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Shell shared by the scripts that run Ventaro or ventaro-service against the board simulator in
# a profile of their own. Sourced, not run; the caller sets `set -euo pipefail`.

# Stops the script with "NAME: TOOL is missing" unless every TOOL is an executable.
require_tools() {
    local name=$1 tool
    shift
    for tool in "$@"; do
        if [[ ! -x $tool ]]; then
            echo "$name: $tool is missing; build first (make build)" >&2
            exit 1
        fi
    done
}

# The folders of a profile: configuration, home with Documents, and a private runtime folder.
make_profile_dirs() {
    local dir=$1
    mkdir -p "$dir/config" "$dir/home/Documents" "$dir/runtime"
    chmod 700 "$dir/runtime"
}

# Points the programs started from here at the profile in DIR and the board at LINK.
use_profile() {
    local dir=$1 link=$2
    export XDG_CONFIG_HOME=$dir/config HOME=$dir/home XDG_RUNTIME_DIR=$dir/runtime
    export VENTARO_EXTRA_PORTS=$link
}

# Starts SIM on a fixed link at RATE lines a second, logging to LOG, and waits for the link;
# sets sim_pid and stops the simulator when the script exits. NAME prefixes the messages.
sim_pid=
stop_simulator() {
    if [[ -n $sim_pid ]] && kill -0 "$sim_pid" 2>/dev/null; then
        kill -TERM "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
}
start_simulator() {
    local name=$1 sim=$2 link=$3 rate=$4 log=$5
    trap stop_simulator EXIT
    rm -f "$link"
    "$sim" --link "$link" --rate "$rate" >"$log" 2>&1 &
    sim_pid=$!
    for _ in $(seq 100); do
        [[ -e $link ]] && break
        if ! kill -0 "$sim_pid" 2>/dev/null; then
            echo "$name: the board simulator did not start:" >&2
            cat "$log" >&2
            exit 1
        fi
        sleep 0.1
    done
    [[ -e $link ]] || { echo "$name: no board at $link" >&2; exit 1; }
}

# Background processes a measuring run started (add each to pids), stopped when it exits.
pids=()
stop_background() {
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}

# Starts the recording web server SERVER writing into DIR (requests.txt, server.port,
# server.log); stops it, with the rest of pids, when the script exits.
start_recording_server() {
    local server=$1 dir=$2
    trap stop_background EXIT
    "$server" "$dir/requests.txt" "$dir/server.port" 2>"$dir/server.log" &
    pids+=($!)
}

# Preferences for a measuring run: the board at BOARD, a log line every 0.1 minute into CSV,
# and every reading and log line posted to the recording server on PORT.
write_measuring_prefs() {
    local file=$1 board=$2 port=$3 csv=$4
    cat >"$file" <<PREFS
PrefFileVer	1
SerialPortStr:	$board
LogInterval:	0.1
AutoLogStart:	True
PostInternet:	True
Url:	http://127.0.0.1:$port/log.php
LiveDisplayURL:	http://127.0.0.1:$port/live.php
LiveDisplayInterval:	1
WindDataFilePath:	$csv
WindowTop:	16
WindowLeft:	16
PREFS
}
