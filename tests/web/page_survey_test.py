#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page's Survey view in Debian's headless Chromium, against the stand-in API of the page's
quality test with a made-up survey answer: opened by its address (#survey), the view reads
/api/v1/survey and shows the recovery, both Weibull fits, the power density, the turbulence
category, the hub, the sectors with the most energy and the annual energy, draws the histogram's
bars with the fit, and links the 10-minute records. Keeps a screenshot (page-survey.png) in
--out.

Exit code 77 (skipped) when Chromium is missing."""
import argparse
import http.server
import os
import re
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_quality_test as stand_in  # noqa: E402

SURVEY = {
    "from": "2026-03-01T00:00:00Z", "to": "2027-03-01T00:00:00Z", "speed_unit": "m/s",
    "recovery": {"expected": 52560, "with_data": 51000, "recovered": 50100,
                 "recovery_percent": 95.32},
    "recovery_months": [], "records": 50100, "calm_records": 12, "mean_speed": 5.734,
    "air_density": 1.19, "air_density_from": "elevation",
    "weibull": {"mle": {"k": 2.05, "c": 6.47, "log_likelihood": -98000.5, "mean": 5.73},
                "empirical": {"k": 2.01, "c": 6.46, "log_likelihood": -98010.2, "mean": 5.72}},
    "histogram": [{"from": i, "to": i + 1, "count": c, "percent": p, "mle_percent": p,
                   "empirical_percent": p}
                  for i, (c, p) in enumerate([(900, 1.8), (4000, 8.0), (7000, 14.0),
                                              (8500, 17.0), (8300, 16.6), (7200, 14.4),
                                              (5600, 11.2), (4000, 8.0), (2500, 5.0),
                                              (1300, 2.6), (800, 1.4)])],
    "power_density": {"measured": 231.4, "from_means": 212.2, "fitted": 209.8},
    "energy_rose": [{"point": p, "degrees": i * 22.5, "count": 100, "time_percent": 6.25,
                     "energy_percent": e, "mean_speed": 5.0}
                    for i, (p, e) in enumerate(zip(
                        ["N", "N/NE", "NE", "E/NE", "E", "E/SE", "SE", "S/SE", "S", "S/SW",
                         "SW", "W/SW", "W", "W/NW", "NW", "N/NW"],
                        [2, 1, 1, 1, 2, 2, 3, 4, 6, 9, 14, 21, 17, 9, 5, 3]))],
    "turbulence": {"category": "B", "bins": []},
    "hub": {"measurement_height": 10, "hub_height": 24, "shear": 0.1429, "shear_from": "default",
            "shear_pairs": 0, "mean_speed": 6.534, "weibull": None, "power_density": 342.2},
    "energy": {"rated_kw": 10, "annual_kwh": 21873, "capacity_factor_percent": 24.97,
               "weibull_annual_kwh": 21540, "bins": []},
    "current_block": None,
}


class Api(stand_in.Api):
    def do_GET(self):
        if self.path.split("?")[0] == "/api/v1/survey":
            self.send(SURVEY)
        else:
            super().do_GET()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=".")
    args = parser.parse_args()
    if not os.access(stand_in.CHROMIUM, os.X_OK):
        print("chromium is not installed")
        sys.exit(77)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Api)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/#survey"
    os.makedirs(args.out, exist_ok=True)
    shot = os.path.join(args.out, "page-survey.png")
    with tempfile.TemporaryDirectory() as profile:
        common = [stand_in.CHROMIUM, "--headless=new", "--no-sandbox", "--disable-gpu",
                  f"--user-data-dir={profile}", "--window-size=430,2200",
                  "--virtual-time-budget=4000", "--hide-scrollbars"]
        dom = subprocess.run(common + ["--dump-dom", url], capture_output=True, text=True,
                             timeout=120).stdout
        subprocess.run(common + [f"--screenshot={shot}", url], capture_output=True, timeout=120)
    server.shutdown()

    failures = []
    table = re.search(r'<table id="surveyTable">(.*?)</table>', dom, re.S)
    text = re.sub(r"<[^>]+>", "|", table.group(1)) if table else ""
    for expected in ["Data recovery||95.3 % of 52560 ten-minute blocks",
                     "Mean speed at 10 m||5.73 m/s",
                     "Weibull (maximum likelihood)||k 2.05, c 6.47 m/s",
                     "Weibull (empirical)||k 2.01, c 6.46 m/s",
                     "Power density||231 W/m² measured, 210 fitted",
                     "Turbulence category||B",
                     "At a 24 m hub||6.53 m/s (shear 0.143, default)",
                     "Most energy from||W/SW 21 %, W 17 %, SW 14 %",
                     "Annual energy||21873 kWh, capacity factor 25.0 %"]:
        if expected not in text:
            failures.append(f"the survey table lacks {expected!r}: {text!r}")
    if not re.search(r'<details id="survey" class="survey" open="">', dom):
        failures.append("the view did not open at #survey")
    if not re.search(r'id="surveyChart"[^>]*data-bars="11"[^>]*data-fit="1"', dom):
        failures.append("the histogram drew no bars or no fit")
    if 'href="/api/v1/survey?format=csv"' not in dom:
        failures.append("no link to the 10-minute records")
    if not os.path.exists(shot):
        failures.append("no screenshot")
    for f in failures:
        print("FAIL:", f)
    print("page survey:", "ok" if not failures else f"{len(failures)} failures", "-", shot)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
