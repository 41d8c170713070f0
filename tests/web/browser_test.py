#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page in a real browser: Debian's Chromium, headless, through chromedriver, against a
station on a simulated board (web_station_child). Checks that a board line reaches the screen
within a second, that the charts draw from the history, that the networks the station uploads to
show their last result (a local server answering as the networks do), that the page picks up
again by itself after the station restarts, with the readings it missed meanwhile, and that the
console stays clean; keeps a phone-sized screenshot and one of the networks.

Exit code 77 (skipped) when Chromium, its driver or Selenium is missing."""
import argparse
import http.server
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

CHROMIUM = "/usr/bin/chromium"
DRIVER = "/usr/bin/chromedriver"

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError:
    print("selenium is not installed")
    sys.exit(77)
if not (os.access(CHROMIUM, os.X_OK) and os.access(DRIVER, os.X_OK)):
    print("chromium or chromedriver is not installed")
    sys.exit(77)


class Station:
    """One run of the child station; lines come from the test, not from a timer."""

    def __init__(self, child, root, port=0, extra=()):
        self.proc = subprocess.Popen(
            [child, "--root", root, "--port", str(port), "--every", "0", *extra],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        first = self.proc.stdout.readline().split()
        if len(first) != 2 or first[0] != "port":
            raise RuntimeError("the station did not start")
        self.port = int(first[1])

    def line(self, period, vane):
        self.proc.stdin.write(f"line {period} {vane}\n")
        self.proc.stdin.flush()

    def send(self, network):
        self.proc.stdin.write(f"send {network}\n")
        self.proc.stdin.flush()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.flush()
            self.proc.wait(10)


def wait_for(condition, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError(f"timed out: {what}")


class NetworkAnswers(http.server.BaseHTTPRequestHandler):
    """Windy takes the upload; PWSweather refuses the password."""

    def do_GET(self):
        status = 401 if self.path.startswith("/pws") else 200
        self.send_response(status)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def severe(driver):
    return [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--child", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    root = tempfile.mkdtemp(prefix="ventaro-browser-")

    networks = http.server.ThreadingHTTPServer(("127.0.0.1", 0), NetworkAnswers)
    threading.Thread(target=networks.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{networks.server_address[1]}"
    uploads = ["--upload", f"windy={base}/windy", "--upload", f"pws={base}/pws",
               "--upload", f"wu=http://127.0.0.1:{closed_port()}/wu"]
    # Five minutes of wind already in the history, as an earlier run would have left.
    history_seconds = 300
    station = Station(args.child, root, extra=uploads + ["--history-seconds", str(history_seconds)])
    fed = []  # when each line was sent (seconds since 1970)

    def feed(seconds, period=700, vane=500):
        end = time.monotonic() + seconds
        i = 0
        while time.monotonic() < end:
            station.line(period + (i * 37) % 120, vane + (i * 11) % 60)
            fed.append(time.time())
            i += 1
            time.sleep(0.2)

    feed(3)  # a little history before the page opens
    for network in ("windy", "pws", "wu"):
        station.send(network)

    def network_states():
        with urllib.request.urlopen(f"http://127.0.0.1:{station.port}/api/v1/station") as r:
            return {n["key"]: n["state"] for n in json.load(r)["networks"]}
    wait_for(lambda: network_states() == {"windy": "ok", "pws": "refused", "wu": "no_answer"}, 10,
             "the three uploads answered")

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--disable-background-networking", "--disable-component-update",
                 "--no-first-run", "--disable-sync", "--window-size=390,844"):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(DRIVER), options=options)
    failures = []
    try:
        driver.set_window_size(390, 844)
        opened_ms = time.time() * 1000
        driver.get(f"http://127.0.0.1:{station.port}/")
        speed = lambda: driver.find_element(By.ID, "speed").text
        wait_for(lambda: speed() not in ("", "–"), 5, "a first value")
        first_ms = driver.execute_script(
            "const m = performance.getEntriesByName('first-value')[0]; return m ? m.startTime : null")
        print(f"first live value on screen: {first_ms:.0f} ms after navigation")
        # The style sheet's colours apply (a stray line before the first rule drops it).
        accent = driver.execute_script(
            "return getComputedStyle(document.documentElement).getPropertyValue('--accent')")
        if not accent.strip():
            failures.append("the style sheet's colours are not applied")

        # A board line with a very different speed is on screen within a second.
        before = speed()
        sent = time.monotonic()
        station.line(250, 800)
        fed.append(time.time())
        wait_for(lambda: speed() != before, 1.0, "the new line's value within 1 s")
        print(f"line to screen: {(time.monotonic() - sent) * 1000:.0f} ms")

        # The networks block: one line per network, each with its last result.
        items = lambda: driver.find_elements(By.CSS_SELECTOR, "#networkList li")
        wait_for(lambda: len(items()) == 3, 5, "the networks listed")
        texts = [i.text for i in items()]
        classes = [i.get_attribute("class") for i in items()]
        if not (texts[0].startswith("Windy") and "sent " in texts[0] and "net ok" in classes[0]):
            failures.append(f"Windy shown as {texts[0]!r} ({classes[0]})")
        # In the station's order of the networks.
        if "no answer" not in texts[1] or "1 failure" not in texts[1]:
            failures.append(f"Weather Underground shown as {texts[1]!r}")
        if "refused: bad password" not in texts[2] or "net bad" not in classes[2]:
            failures.append(f"PWSweather shown as {texts[2]!r} ({classes[2]})")
        if "child-s3cret" in driver.page_source:
            failures.append("a network's password is on the page")
        driver.find_element(By.ID, "networks").screenshot(
            os.path.join(args.out, "web-page-networks.png"))

        feed(2)
        points = lambda cid: int(driver.find_element(By.ID, cid).get_attribute("data-points") or 0)
        # The charts hold the history from before the page opened, not only the live lines: more
        # points than lines were sent, reaching back minutes before the page's opening.
        wait_for(lambda: points("speedChart") > len(fed) and points("dirChart") > len(fed), 5,
                 "charts drawn from the history")
        oldest = float(driver.find_element(By.ID, "speedChart").get_attribute("data-oldest"))
        if oldest > opened_ms - 0.75 * history_seconds * 1000:
            failures.append(f"the chart starts {(opened_ms - oldest) / 1000:.0f} s before the "
                            "page opened: not from the history")
        errors = severe(driver)
        if errors:
            failures.append(f"console errors: {errors}")

        # The station restarts on the same port; the page carries on without a reload. In
        # between, a run without the web takes readings the page cannot see live.
        driver.execute_script("window.notReloaded = true;")
        port = station.port
        station.stop()
        wait_for(lambda: "Reconnecting" in driver.find_element(By.ID, "connection").text, 5,
                 "the page notices the station went away")
        points_before = points("speedChart")
        station = Station(args.child, root, 0, uploads + ["--web-off"])
        away_from = len(fed)
        feed(4, period=300)
        away_seconds = len({int(t) for t in fed[away_from:]})
        station.stop()
        station = Station(args.child, root, port, uploads)
        wait_for(lambda: driver.find_element(By.ID, "connection").text == "Connecting"
                 or driver.find_element(By.ID, "connection").text == "Connected"
                 or "Waiting" in driver.find_element(By.ID, "connection").text, 10,
                 "the stream back")
        station.line(400, 300)
        wait_for(lambda: driver.find_element(By.ID, "connection").text == "Connected", 10,
                 "connected again")
        if not driver.execute_script("return window.notReloaded === true"):
            failures.append("the page reloaded")
        replays = driver.execute_script("return Number(document.body.dataset.replays || 0)")
        if replays < 1:
            failures.append("no missed seconds were replayed after the reconnect")
        # Without a hole: each second that had readings while the page was away is in the chart
        # (a live event or two alone would add only as many points).
        try:
            wait_for(lambda: points("speedChart") >= points_before + away_seconds, 5,
                     "the seconds missed in the chart")
        except AssertionError:
            failures.append(f"{away_seconds} seconds had readings while the page was away; the "
                            f"chart grew from {points_before} to {points('speedChart')} points")
        feed(2)
        later = [e for e in severe(driver)
                 if "/api/v1/events" not in e["message"] and "ERR_CONNECTION_REFUSED" not in e["message"]]
        if later:
            failures.append(f"console errors after the restart: {later}")

        shot = os.path.join(args.out, "web-page-390x844.png")
        driver.execute_script("window.scrollTo(0, 0)")
        driver.save_screenshot(shot)
        driver.get(f"http://127.0.0.1:{station.port}/?kiosk")
        driver.set_window_size(1280, 720)
        wait_for(lambda: speed() not in ("", "–"), 5, "kiosk value")
        driver.save_screenshot(os.path.join(args.out, "web-page-kiosk.png"))
        print(f"screenshot: {shot}")
    finally:
        driver.quit()
        station.stop()
        networks.shutdown()
    if failures:
        print("\n".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
