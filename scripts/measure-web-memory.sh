#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Resident memory of a station serving its page (the test station on a simulated board, a line
# every 3 ms), with no client yet and after one page view (the page, its script, two API
# answers); and whether the TLS library's plugin is loaded then.
#
#     scripts/measure-web-memory.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
child=$build/tests/web/web_station_child
[[ -x $child ]] || { echo "measure-web-memory: build web_station_child first" >&2; exit 1; }
command -v curl >/dev/null || { echo "measure-web-memory: curl is missing" >&2; exit 1; }
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
coproc CHILD { QT_QPA_PLATFORM=offscreen exec "$child" --root "$run" --port 0 --every 3; }
read -r _ port <&"${CHILD[0]}"
pid=$CHILD_PID
report() {
    local rss pss tls
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    pss=$(awk '/^Pss:/ {s += $2} END {print s}' "/proc/$pid/smaps_rollup")
    tls=$(grep -q opensslbackend "/proc/$pid/maps" && echo loaded || echo "not loaded")
    echo "| $1 | $rss | $pss | $tls |"
}
echo "| moment | RSS kB | PSS kB | TLS plugin |"
echo "|---|---|---|---|"
sleep 10
report "no client yet"
for path in / /js/main.js /api/v1/current /api/v1/station; do
    curl -s -o /dev/null "http://127.0.0.1:$port$path"
done
sleep 3
report "after one page view"
echo quit >&"${CHILD[1]}"
wait "$pid" 2>/dev/null || true
