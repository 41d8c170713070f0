#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page in a real browser: Debian's Chromium, headless, through chromedriver, against a
station on a simulated board (web_station_child). Checks that a board line reaches the screen
within a second, that the charts draw from the history, that the page picks up again by itself
after the station restarts, and that the console stays clean; keeps a phone-sized screenshot.

Exit code 77 (skipped) when Chromium, its driver or Selenium is missing."""
import argparse
import os
import subprocess
import sys
import tempfile
import time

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

    def __init__(self, child, root, port=0):
        self.proc = subprocess.Popen(
            [child, "--root", root, "--port", str(port), "--every", "0"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        first = self.proc.stdout.readline().split()
        if len(first) != 2 or first[0] != "port":
            raise RuntimeError("the station did not start")
        self.port = int(first[1])

    def line(self, period, vane):
        self.proc.stdin.write(f"line {period} {vane}\n")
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


def severe(driver):
    return [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--child", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    root = tempfile.mkdtemp(prefix="ventaro-browser-")

    station = Station(args.child, root)
    feeding = [True]

    def feed(seconds, period=700, vane=500):
        end = time.monotonic() + seconds
        i = 0
        while time.monotonic() < end:
            station.line(period + (i * 37) % 120, vane + (i * 11) % 60)
            i += 1
            time.sleep(0.2)

    feed(3)  # a little history before the page opens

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
        driver.get(f"http://127.0.0.1:{station.port}/")
        speed = lambda: driver.find_element(By.ID, "speed").text
        wait_for(lambda: speed() not in ("", "–"), 5, "a first value")
        first_ms = driver.execute_script(
            "const m = performance.getEntriesByName('first-value')[0]; return m ? m.startTime : null")
        print(f"first live value on screen: {first_ms:.0f} ms after navigation")

        # A board line with a very different speed is on screen within a second.
        before = speed()
        sent = time.monotonic()
        station.line(250, 800)
        wait_for(lambda: speed() != before, 1.0, "the new line's value within 1 s")
        print(f"line to screen: {(time.monotonic() - sent) * 1000:.0f} ms")

        feed(2)
        points = lambda cid: int(driver.find_element(By.ID, cid).get_attribute("data-points") or 0)
        wait_for(lambda: points("speedChart") > 2 and points("dirChart") > 2, 5, "charts drawn")
        errors = severe(driver)
        if errors:
            failures.append(f"console errors: {errors}")

        # The station restarts on the same port; the page carries on without a reload.
        driver.execute_script("window.notReloaded = true;")
        port = station.port
        station.stop()
        wait_for(lambda: "Reconnecting" in driver.find_element(By.ID, "connection").text, 5,
                 "the page notices the station went away")
        station = Station(args.child, root, port)
        wait_for(lambda: driver.find_element(By.ID, "connection").text == "Connecting"
                 or driver.find_element(By.ID, "connection").text == "Connected"
                 or "Waiting" in driver.find_element(By.ID, "connection").text, 10,
                 "the stream back")
        station.line(400, 300)
        before = speed()
        wait_for(lambda: driver.find_element(By.ID, "connection").text == "Connected", 10,
                 "connected again")
        if not driver.execute_script("return window.notReloaded === true"):
            failures.append("the page reloaded")
        replays = driver.execute_script("return Number(document.body.dataset.replays || 0)")
        if replays < 1:
            failures.append("no missed seconds were replayed after the reconnect")
        feed(2)
        later = [e for e in severe(driver)
                 if "/api/v1/events" not in e["message"] and "ERR_CONNECTION_REFUSED" not in e["message"]]
        if later:
            failures.append(f"console errors after the restart: {later}")

        shot = os.path.join(args.out, "web-page-390x844.png")
        driver.save_screenshot(shot)
        driver.get(f"http://127.0.0.1:{station.port}/?kiosk")
        driver.set_window_size(1280, 720)
        wait_for(lambda: speed() not in ("", "–"), 5, "kiosk value")
        driver.save_screenshot(os.path.join(args.out, "web-page-kiosk.png"))
        print(f"screenshot: {shot}")
    finally:
        driver.quit()
        station.stop()
    if failures:
        print("\n".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
