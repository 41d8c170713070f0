#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Resident memory of the window beside the floor (a window that only reads, splits and shows
# each line), in one run, each reading its own simulated board at the same rate, both under
# one Xvfb server. The window runs as `make run` runs it (history on, no MQTT broker, no
# logging, no posting); neither History nor Home Automation window is open.
#
# With MEASURE_PROFILE=everything the window's profile turns every output on: history and the
# web page (on a free port), MQTT to a mosquitto the script starts on a free loopback port, all
# six upload networks at their shortest intervals, each pointed at a local HTTP server (CWOP at
# a local TCP listener that takes a login line and packets), and 20 alert rules that announce
# through ntfy on that HTTP server. The script then checks that the broker saw the window
# connect and that the local servers received uploads.
#
# Besides memory, the CPU time of both processes (utime + stime from /proc/PID/stat) over the
# same interval, from 5 s after start to the end, and its ratio window / floor.
#
#     scripts/measure-memory.sh [BUILD_DIR]
#
# Environment: MEASURE_SECONDS (default 60), MEASURE_RATE (lines a second, default 300),
# MEASURE_PROFILE (default or everything), MEASURE_SMAPS (1: keep each program's resident
# memory by mapping beside the run).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/simulated-board.sh"
build=$(cd "${1:-$root/build}" && pwd)
seconds=${MEASURE_SECONDS:-60}
rate=${MEASURE_RATE:-300}
profile=${MEASURE_PROFILE:-default}
case $profile in
default | everything) ;;
*) echo "measure-memory: MEASURE_PROFILE is default or everything" >&2; exit 1 ;;
esac
settle=5
(( seconds > settle )) || { echo "measure-memory: MEASURE_SECONDS must exceed $settle" >&2; exit 1; }
window=$build/bin/ventaro
floor=$build/bin/ventaro-floor
sim=$build/bin/ventaro-board-sim
require_tools measure-memory "$window" "$floor" "$sim"
command -v Xvfb >/dev/null || { echo "measure-memory: Xvfb is missing (make deps)" >&2; exit 1; }
if [[ $profile == everything ]]; then
    command -v mosquitto >/dev/null || { echo "measure-memory: mosquitto is missing (make deps)" >&2; exit 1; }
fi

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

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# Local endpoints for every output: an HTTP server answering 200 "success" ("OK" to Windguru) and
# a TCP listener taking APRS-IS logins and packets, each request or line written to servers.log.
start_local_servers() {
    cat >"$run/servers.py" <<'PY'
import socketserver, sys, threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

log = open(sys.argv[1], "a", buffering=1)
lock = threading.Lock()

def note(text):
    with lock:
        log.write(text + "\n")

class Http(BaseHTTPRequestHandler):
    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        note("http %s %s" % (self.command, self.path.split("?")[0]))
        # Each network's own word for a taken reading.
        body = b"OK" if self.path.startswith("/Windguru") else b"success"
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    do_GET = do_POST = do_PUT = answer
    def log_message(self, *args):
        pass

class Aprs(socketserver.StreamRequestHandler):
    def handle(self):
        note("aprs connection")
        try:
            self.wfile.write(b"# local aprs listener\r\n")
            for line in self.rfile:
                text = line.decode("ascii", "replace").strip()
                note("aprs " + ("login" if text.startswith("user ") else "packet " + text[:40]))
                if text.startswith("user "):
                    self.wfile.write(b"# logresp verified\r\n")
        except OSError:
            pass

socketserver.ThreadingTCPServer.allow_reuse_address = True
socketserver.ThreadingTCPServer.daemon_threads = True
http = ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), Http)
aprs = socketserver.ThreadingTCPServer(("127.0.0.1", int(sys.argv[3])), Aprs)
threading.Thread(target=aprs.serve_forever, daemon=True).start()
http.serve_forever()
PY
    python3 "$run/servers.py" "$run/servers.log" "$http_port" "$aprs_port" >"$run/servers.out" 2>&1 &
    pids+=($!)
    cat >"$run/mosquitto.conf" <<CONF
listener $mqtt_port 127.0.0.1
allow_anonymous true
persistence false
log_dest stdout
log_type all
CONF
    mosquitto -c "$run/mosquitto.conf" >"$run/mosquitto.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$http_port") 2>/dev/null &&
            (exec 3<>"/dev/tcp/127.0.0.1/$aprs_port") 2>/dev/null &&
            (exec 3<>"/dev/tcp/127.0.0.1/$mqtt_port") 2>/dev/null; then
            return
        fi
        sleep 0.1
    done
    echo "measure-memory: the local servers did not start" >&2
    exit 1
}

# Twenty alert rules of every kind, none of which the simulated wind meets, joined as the
# preferences file keeps a value of several lines.
twenty_rules() {
    local rules=() i
    for i in 0 1 2 3; do
        rules+=("if=gust-above;value=$((80 + i));unit=M%2FS;channels=ntfy")
        rules+=("if=mean2-above;value=$((70 + i));unit=M%2FS;hysteresis=2;channels=ntfy")
        rules+=("if=mean10-below;value=0.$((i + 1));unit=M%2FS;hold=60;channels=ntfy")
    done
    rules+=("if=sector;from=10;to=20;channels=ntfy"
        "if=sector-mean;from=350;to=30;low=40;high=50;hold=600;unit=Knots;channels=ntfy"
        "if=silent-board;value=30;channels=ntfy" "if=vane-stuck;value=60;channels=ntfy"
        "if=checksums;value=20;channels=ntfy" "if=board-lost;channels=ntfy"
        "if=history-paused;channels=ntfy" "if=output-failing;value=5;channels=ntfy")
    local joined="" rule
    for rule in "${rules[@]}"; do joined+="${joined:+\\n}$rule"; done
    printf '%s' "$joined"
}

make_profile_dirs "$run/profile"
prefs=$run/profile/config/ventaroprefs.txt
cat >"$prefs" <<PREFS
PrefFileVer	1
SerialPortStr:	$run/window.link
WindowTop:	16
WindowLeft:	16
PREFS
if [[ $profile == everything ]]; then
    http_port=$(free_port)
    aprs_port=$(free_port)
    mqtt_port=$(free_port)
    web_port=$(free_port)
    start_local_servers
    {
        printf 'WebEnabled:\tTrue\nWebPort:\t%s\nWebBind:\t127.0.0.1\n' "$web_port"
        printf 'MqttEnabled:\tTrue\nMqttHost:\t127.0.0.1\nMqttPort:\t%s\nMqttInterval:\t1\n' "$mqtt_port"
        printf 'MqttDiscovery:\tTrue\nAlertMqtt:\tTrue\n'
        printf 'StationLatitude:\t52.5\nStationLongitude:\t-1.5\n'
        for tag in Windy Windguru Wu Pws Wow Cwop; do
            url=http://127.0.0.1:$http_port/$tag
            [[ $tag == Cwop ]] && url=127.0.0.1:$aprs_port
            printf '%sEnabled:\tTrue\n%sStation:\tCW0001\n%sPassword:\tmeasure\n' "$tag" "$tag" "$tag"
            printf '%sInterval:\t1\n%sUrl:\t%s\n' "$tag" "$tag" "$url"
        done
        printf 'AlertsEnabled:\tTrue\nAlertRules:\t%s\n' "$(twenty_rules)"
        printf 'AlertNtfyServer:\thttp://127.0.0.1:%s\nAlertNtfyTopic:\tmeasure\n' "$http_port"
    } >>"$prefs"
fi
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

# utime + stime in clock ticks; the fields after the command's closing parenthesis.
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
rss() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
sleep "$settle"
w0=$(cpu_ticks $window_pid)
f0=$(cpu_ticks $floor_pid)
sleep $((seconds - settle))
w1=$(cpu_ticks $window_pid)
f1=$(cpu_ticks $floor_pid)
w=$(rss $window_pid)
f=$(rss $floor_pid)
# MEASURE_SMAPS=1: each program's resident memory by mapping (library, heap, stacks), kept
# beside the run for reading where the difference lies.
if [[ ${MEASURE_SMAPS:-0} == 1 ]]; then
    for which in window floor; do
        pid_var=${which}_pid
        awk '/^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6 ? $6 : "[anon]") }
             /^Rss:/ { rss[name] += $2 }
             END { for (n in rss) if (rss[n] > 0) printf "%8d kB %s\n", rss[n], n }' \
            "/proc/${!pid_var}/smaps" | sort -rn >"$run/$which.smaps.txt"
    done
    echo "measure-memory: resident memory by mapping in $run/window.smaps.txt and floor.smaps.txt"
fi
hz=$(getconf CLK_TCK)
span=$((seconds - settle))
cpu() { awk -v t="$1" -v hz="$hz" -v s="$span" 'BEGIN { printf "%d ms (%.1f %% of a core)", t * 1000 / hz, t * 100 / hz / s }'; }

echo "profile: $profile; $(cut -d' ' -f1-3 /proc/loadavg) load average at the end"
echo "| program | resident memory after ${seconds} s at ${rate} lines/s | CPU time over the last ${span} s |"
echo "|---|---|---|"
echo "| floor (reads, splits, shows each line) | $f kB | $(cpu $((f1 - f0))) |"
echo "| window ($profile) | $w kB | $(cpu $((w1 - w0))) |"
awk -v w="$w" -v f="$f" -v wc=$((w1 - w0)) -v fc=$((f1 - f0)) \
    'BEGIN { printf "| ratio | **%.2f×** | **%.2f×** |\n", w / f, (fc > 0 ? wc / fc : 0) }'

if [[ $profile == everything ]]; then
    # The figure counts only if the outputs really worked during the run.
    connected=$(grep -c "New client connected" "$run/mosquitto.out" || true)
    published=$(grep -c "Received PUBLISH from" "$run/mosquitto.out" || true)
    echo "MQTT: $connected connection(s) to the broker, $published publish(es) received"
    for tag in Windy Windguru Wu Pws Wow; do
        echo "$tag: $(grep -c " /$tag\$" "$run/servers.log" || true) request(s)"
    done
    echo "CWOP: $(grep -c '^aprs connection' "$run/servers.log" || true) connection(s), $(grep -c '^aprs login' "$run/servers.log" || true) login(s), $(grep -c '^aprs packet' "$run/servers.log" || true) packet(s) (its first upload is kept off the round minutes, so a short run may end before it)"
    echo "ntfy: $(grep -c ' /measure$' "$run/servers.log" || true) alert(s) (none of the rules is met by the simulated wind)"
    curl -s "http://127.0.0.1:$web_port/metrics" >"$run/metrics.txt" 2>/dev/null || true
    echo "web page: /metrics $(wc -c <"$run/metrics.txt") bytes (kept in $run/metrics.txt)"
    echo "uploads as the window counted them: $(sed -n 's/^ventaro_upload_attempts_total{network="\([a-z]*\)",result="\([a-z_]*\)"} \([1-9][0-9]*\)$/\1 \2 \3/p' "$run/metrics.txt" | paste -sd, -)"
    [[ $connected -gt 0 ]] || echo "measure-memory: the window never connected to the broker" >&2
fi
