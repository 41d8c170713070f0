#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page's quality marks in Debian's headless Chromium, against a stand-in for the station's
API that serves the page's own files and made-up answers: a history with failed and suspect
seconds, a current reading flagged suspect, and a live `quality` event failing a second that was
already drawn. Checks, from the page's DOM after it ran: the speed and direction charts drew
grey marks for the failed seconds and hatched the suspect spans, the failed live point left the
line, the banner names the flag and its reasons, and the speed heading gives today's share of
good seconds. Keeps a screenshot (page-quality.png) in --out.

Exit code 77 (skipped) when Chromium is missing."""
import argparse
import http.server
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

CHROMIUM = "/usr/bin/chromium"
PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "page")

UNITS = {
    "units": [{"key": "kn", "label": "kn", "per_mps": 1.9438444924406},
              {"key": "ms", "label": "m/s", "per_mps": 1.0},
              {"key": "kmh", "label": "km/h", "per_mps": 3.6},
              {"key": "mph", "label": "mph", "per_mps": 2.2369362920544}],
    "beaufort": [{"force": f, "from_mps": b, "name": f"Force {f}"} for f, b in enumerate(
        [0, 0.3, 1.6, 3.4, 5.5, 8.0, 10.8, 13.9, 17.2, 20.8, 24.5, 28.5, 32.7])],
}


def iso(t):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(t))


def speed(mps):
    return {"mps": mps, "value": round(mps * 1.9438, 2), "unit": "kn"}


def current(now):
    return {
        "station": "Quality mast", "station_named": True, "time": iso(now),
        "connection": "connected", "connection_text": "Connected", "age_seconds": 0.2,
        "stale": False, "alarm": False, "alarm_speed": None,
        "units": {"key": "kn", "label": "kn", "written": "Knots", "per_mps": 1.9438},
        "speed": speed(4.2), "direction": {"degrees": 250, "point": "WSW", "described": "WSW"},
        "mean_2min": speed(4.0), "mean_10min": speed(4.1), "gust_3s": speed(6.3),
        "lull_3s": speed(2.2), "beaufort": {"force": 3, "name": "Gentle breeze"},
        "direction_10min": {"degrees": 248, "point": "WSW", "described": "WSW", "calm": False,
                            "steadiness": 0.97, "spread_degrees": 14},
        "coverage_10min": 1.0,
        "qc": {"speed": "suspect", "direction": "pass", "reasons": ["flat speed"],
               "suspect_10min": 240, "failed_10min": 2, "good_share_today": 0.9921,
               "recovery_24h": 0.9987},
    }


def history(now):
    """Ten minutes in 5-s points: two failed seconds 7 min ago, a suspect stretch 4..2 min ago."""
    points = []
    start = (now - 600) // 5 * 5
    for i, t in enumerate(range(start, now, 5)):
        age = now - t
        points.append({
            "t": iso(t), "mean": 4 + (i % 7) * 0.2, "low": 3.5, "high": 4.8, "gust": 5.6,
            "lull": 2.9, "direction": 240 + i % 20,
            "suspect": 5 if 120 <= age < 240 else 0,
            "failed": 1 if 420 <= age < 430 else 0})
    return {"from": iso(now - 600), "to": iso(now), "step_seconds": 5, "speed_unit": "m/s",
            "from_minutes": False, "points": points}


class Api(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send(self, body, kind="application/json"):
        data = body if isinstance(body, bytes) else json.dumps(body).encode()
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        now = int(time.time())
        path = self.path.split("?")[0]
        if path in ("/", "/index.html"):
            with open(os.path.join(PAGE, "index.html"), encoding="utf-8") as f:
                page = f.read()
            for name, obj in (("reading", current(now)), ("units", UNITS)):
                empty = f'<script type="application/json" id="{name}"></script>'
                page = page.replace(empty, empty.replace("></", ">" + json.dumps(obj) + "</"))
            self.send(page.encode(), "text/html; charset=utf-8")
        elif path.startswith("/js/") or path in ("/style.css", "/icon.svg"):
            kind = {".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml"}
            with open(os.path.join(PAGE, path.lstrip("/")), "rb") as f:
                self.send(f.read(), kind[os.path.splitext(path)[1]])
        elif path == "/api/v1/current":
            self.send(current(now))
        elif path == "/api/v1/station":
            self.send({"name": "Quality mast", "version": "test", "firmware": None,
                       "time_zone": "UTC", "networks": []})
        elif path == "/api/v1/history":
            self.send(history(now))
        elif path == "/api/v1/rose":
            self.send({"classes": [], "sectors": [], "calm_percent": 0, "count": 0})
        elif path == "/api/v1/records":
            self.send({})
        elif path == "/api/v1/events":
            self.stream(now)
        else:
            self.send_error(404)

    def stream(self, now):
        """A live reading one second old that then fails its check (a spike), and a calm end."""
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.end_headers()
        spike = dict(current(now), time=iso(now - 1), speed=speed(60.0))
        spike["qc"] = dict(spike["qc"], speed="pass", reasons=[])
        events = [("current", spike),
                  ("quality", {"t": iso(now - 1), "qc": "fail", "speed": "fail",
                               "direction": "pass", "reasons": ["spike"]}),
                  ("current", current(now))]
        for name, data in events:
            self.wfile.write(f"event: {name}\ndata: {json.dumps(data)}\n\n".encode())
            self.wfile.flush()
        time.sleep(3)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=".")
    args = parser.parse_args()
    if not os.access(CHROMIUM, os.X_OK):
        print("chromium is not installed")
        sys.exit(77)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Api)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    os.makedirs(args.out, exist_ok=True)
    shot = os.path.join(args.out, "page-quality.png")
    with tempfile.TemporaryDirectory() as profile:
        common = [CHROMIUM, "--headless=new", "--no-sandbox", "--disable-gpu",
                  f"--user-data-dir={profile}", "--window-size=430,1500",
                  "--virtual-time-budget=4000", "--hide-scrollbars"]
        dom = subprocess.run(common + ["--dump-dom", url], capture_output=True, text=True,
                             timeout=120).stdout
        subprocess.run(common + [f"--screenshot={shot}", url], capture_output=True, timeout=120)
    server.shutdown()

    failures = []

    def attribute(element, name):
        m = re.search(rf'id="{element}"[^>]*data-{name}="(\d+)"', dom) or re.search(
            rf'data-{name}="(\d+)"[^>]*id="{element}"', dom)
        return int(m.group(1)) if m else -1

    # Two 5-s history points with a failed second, the spiked live second's points.
    if attribute("speedChart", "failed-marks") < 3:
        failures.append("the speed chart drew no grey mark for each failed second")
    if attribute("speedChart", "suspect-spans") < 24:
        failures.append("the speed chart did not hatch the suspect span")
    if attribute("dirChart", "failed-marks") < 3:
        failures.append("the direction chart drew no grey mark for the failed seconds")
    banner = re.search(r'<div id="quality" class="quality (\w+)"( hidden="")?>([^<]*)<', dom)
    if not banner or banner.group(2) or banner.group(1) != "suspect" \
            or "flat speed" not in banner.group(3):
        failures.append(f"the banner does not say the suspect flag: {banner and banner.group(0)}")
    if "99.2 % good today" not in dom:
        failures.append("the speed heading does not give today's share of good seconds")
    if not os.path.exists(shot):
        failures.append("no screenshot")
    for f in failures:
        print("FAIL:", f)
    print("page quality:", "ok" if not failures else f"{len(failures)} failures", "-", shot)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
