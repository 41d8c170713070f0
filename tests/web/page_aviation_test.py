#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page's aviation panel in Debian's headless Chromium, against the stand-in API of the
quality test with a made-up /api/v1/aviation: the wind groups in the panel, one drawn strip per
runway, the favoured end in bold and the runway whose limit the gust reaches in red; the panel
stays hidden while the station has it off; /?aviation shows it alone as the clubhouse screen.
Keeps screenshots (page-aviation.png, page-aviation-kiosk.png) in --out.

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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_quality_test as stand_in  # noqa: E402


def kn(value):
    return {"mps": round(value / 1.9438, 2), "value": value, "unit": "kn"}


def end(name, heading, head, cross, gust, side, favoured, limit, exceeded):
    return {"name": name, "runway": "", "heading": heading, "heading_magnetic": heading + 2,
            "headwind": kn(head), "crosswind": kn(cross), "crosswind_gust": kn(gust),
            "side": side, "favoured": favoured, "limit": kn(limit) if limit else None,
            "limit_exceeded": exceeded}


def aviation(enabled):
    group = {"group": "27012G22KT 240V300", "missing": False, "calm": False, "variable": False,
             "direction": 268.0, "mean": kn(12), "gust": kn(22), "max_gust": kn(22),
             "extremes": [240, 300], "variation": 62, "good_share": 1, "discontinuity_at": None}
    ends = [dict(end("09", 87, -12, 0.6, 1.2, "right", False, 10, False), runway="09/27"),
            dict(end("27", 267, 12, 0.6, 1.2, "left", True, 10, False), runway="09/27"),
            dict(end("18", 177, 0.3, 12, 22, "left", False, 15, True), runway="18/36"),
            dict(end("36", 357, -0.3, 12, 22, "right", False, 15, True), runway="18/36")]
    return {"enabled": enabled, "unit": "kn", "magnetic_variation": -2,
            "metar_wind": group["group"], "local_wind": "26012G22KT 240V300",
            "metar": group, "local": dict(group, group="26012G22KT 240V300", direction=262.0),
            "runways": ends, "runway_errors": []}


def handler(enabled):
    class Api(stand_in.Api):
        def do_GET(self):
            if self.path.split("?")[0] == "/api/v1/aviation":
                self.send(aviation(enabled))
            else:
                super().do_GET()
    return Api


def run(url, shot, size):
    with tempfile.TemporaryDirectory() as profile:
        common = [stand_in.CHROMIUM, "--headless=new", "--no-sandbox", "--disable-gpu",
                  f"--user-data-dir={profile}", f"--window-size={size}",
                  "--virtual-time-budget=4000", "--hide-scrollbars"]
        dom = subprocess.run(common + ["--dump-dom", url], capture_output=True, text=True,
                             timeout=120).stdout
        if shot:
            subprocess.run(common + [f"--screenshot={shot}", url], capture_output=True,
                           timeout=120)
    return dom


def serve(enabled):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler(enabled))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=".")
    args = parser.parse_args()
    if not os.access(stand_in.CHROMIUM, os.X_OK):
        print("chromium is not installed")
        sys.exit(77)
    os.makedirs(args.out, exist_ok=True)
    failures = []

    server, url = serve(True)
    shot = os.path.join(args.out, "page-aviation.png")
    dom = run(url, shot, "430,1900")
    kiosk_shot = os.path.join(args.out, "page-aviation-kiosk.png")
    kiosk = run(url + "?aviation", kiosk_shot, "1280,720")
    server.shutdown()
    off_server, off_url = serve(False)
    off = run(off_url, None, "430,1500")
    off_server.shutdown()

    if not re.search(r'<section id="aviation" class="aviation">', dom):
        failures.append("the panel is not shown while the station has it on")
    if '<span id="metarWind" class="group">27012G22KT 240V300</span>' not in dom:
        failures.append("the METAR wind group is not in the panel")
    if '<span id="localWind" class="group">26012G22KT 240V300</span>' not in dom:
        failures.append("the local wind group is not in the panel")
    if dom.count('<canvas class="strip"') != 2:
        failures.append("not one drawn strip per runway")
    if not re.search(r'<div class="runway exceeded"><h3>18/36</h3>', dom):
        failures.append("the runway whose gust reaches its limit is not marked")
    if not re.search(r'<li class="favoured">27 \(269°M\): head 12 kt · cross 1 kt left', dom):
        failures.append("the favoured end and its components are not shown")
    if not re.search(r'<li class="exceeded">18 \(179°M\): head 0 kt · cross 12 kt left'
                     r' · gust cross 22 kt · limit 15 kt</li>', dom):
        failures.append("the end over its limit is not in red with its components")
    if not re.search(r'<body class="[^"]*\baviation-kiosk\b', kiosk) \
            or '27012G22KT 240V300' not in kiosk:
        failures.append("/?aviation is not the clubhouse screen")
    if not re.search(r'<section id="aviation" class="aviation" hidden="">', off):
        failures.append("the panel shows while the station has it off")
    for f in (shot, kiosk_shot):
        if not os.path.exists(f):
            failures.append(f"no screenshot {f}")
    for f in failures:
        print("FAIL:", f)
    print("page aviation:", "ok" if not failures else f"{len(failures)} failures", "-", shot)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
