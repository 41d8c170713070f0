#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page in a real browser: Debian's Chromium, headless, through chromedriver, against a
station on a simulated board (web_station_child). Checks that a board line reaches the screen
within a second, that the charts draw from the history, that the networks the station uploads to
show their last result (a local server answering as the networks do), that the page picks up
again by itself after the station restarts, with the readings it missed meanwhile, and that the
console stays clean. Then, on a station of its own: the dial points where the wind comes from,
the title is the station's name (and without one the page says how to set it), time ticks are
round and unique and speed steps round, the rose has a legend and ring labels, every text has
4.5:1 contrast in both colour schemes, the TV view fits 1920x1080 and 1280x720 with the
direction as large as the gust, and a pulled cable greys every figure at once but says "Stale"
only past 10 s. Keeps screenshots: phone (light, dark, stale), TV at both sizes, the networks.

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
        self.lock = threading.Lock()

    def line(self, period, vane):
        self.send_raw(f"line {period} {vane}")

    def send(self, network):
        self.send_raw(f"send {network}")

    def send_raw(self, command):
        with self.lock:
            self.proc.stdin.write(command + "\n")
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


# Every visible text against what is behind it (WCAG contrast ratio, at least 4.5:1), as the
# browser computes the colours; an element's and its ancestors' opacity fade its text.
CONTRAST_JS = r"""
const rgba = (c) => { const m = c.match(/[\d.]+/g) || []; return m.map(Number).concat([1]).slice(0, 4); };
const lin = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
const lum = ([r, g, b]) => 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
const over = (top, under) => top.slice(0, 3).map((v, i) => v * top[3] + under[i] * (1 - top[3]));
function background(el) {
  const layers = [];
  for (let e = el; e; e = e.parentElement) {
    const c = rgba(getComputedStyle(e).backgroundColor);
    if (c[3] > 0) layers.push(c);
    if (c[3] >= 1) break;
  }
  let colour = [255, 255, 255];
  for (const layer of layers.reverse()) colour = over(layer, colour);
  return colour;
}
const low = [];
for (const el of document.querySelectorAll('body *')) {
  if (['SCRIPT', 'OPTION', 'CANVAS'].includes(el.tagName)) continue;
  const text = [...el.childNodes].filter((n) => n.nodeType === 3).map((n) => n.textContent).join('').trim();
  if (!text || !el.getClientRects().length) continue;
  const style = getComputedStyle(el);
  if (style.visibility === 'hidden') continue;
  let alpha = 1;
  for (let e = el; e; e = e.parentElement) alpha *= Number(getComputedStyle(e).opacity);
  const bg = background(el);
  const fg = over([...rgba(style.color).slice(0, 3), rgba(style.color)[3] * alpha], bg);
  const [a, b] = [lum(fg), lum(bg)].sort((x, y) => y - x);
  const ratio = (a + 0.05) / (b + 0.05);
  if (ratio < 4.5) low.push(`${el.tagName}#${el.id}.${el.className} "${text.slice(0, 30)}" ${ratio.toFixed(2)}:1`);
}
return low;
"""

# Where the dial's arrow head points: the centre of the arrow's pixels (the head outweighs the
# tail), as a bearing in degrees clockwise from up.
DIAL_JS = r"""
const c = document.getElementById('dial');
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
const hex = getComputedStyle(document.documentElement).getPropertyValue('--accent').trim();
const want = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
let sx = 0, sy = 0, n = 0;
for (let y = 0; y < c.height; y++) for (let x = 0; x < c.width; x++) {
  const i = (y * c.width + x) * 4;
  if (d[i + 3] < 250) continue;
  if (Math.abs(d[i] - want[0]) + Math.abs(d[i + 1] - want[1]) + Math.abs(d[i + 2] - want[2]) > 30) continue;
  sx += x - c.width / 2; sy += y - c.height / 2; n++;
}
return [n, (Math.atan2(sx, -sy) * 180 / Math.PI + 360) % 360];
"""


def dark(driver, on):
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
        "features": [{"name": "prefers-color-scheme", "value": "dark" if on else "light"}]})


def viewport(driver, width, height):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})


def contrast(driver, what, failures):
    for mode in (False, True):
        dark(driver, mode)
        low = driver.execute_script(CONTRAST_JS)
        if low:
            failures.append(f"{what}, {'dark' if mode else 'light'}: under 4.5:1: {low}")
    dark(driver, False)


def round_ticks(driver, canvas, failures):
    ticks = json.loads(driver.find_element(By.ID, canvas).get_attribute("data-ticks") or "[]")
    labels = [label for _, label in ticks]
    if len(ticks) < 2 or len(set(labels)) != len(labels):
        failures.append(f"{canvas}: time ticks not unique: {labels}")
    if any(t % 60000 for t, _ in ticks):
        failures.append(f"{canvas}: time ticks not on whole minutes: {ticks}")
    return ticks


def round_steps(driver, failures):
    steps = [float(v) for v in json.loads(
        driver.find_element(By.ID, "speedChart").get_attribute("data-speed-ticks") or "[]")]
    gaps = {round(b - a, 6) for a, b in zip(steps, steps[1:])}
    if len(steps) < 2 or len(gaps) != 1:
        failures.append(f"speed axis steps uneven: {steps}")
        return
    step = gaps.pop()
    power = 10 ** (len(str(int(step))) - 1) if step >= 1 else 10 ** -len(str(step).split(".")[1])
    if round(step / power, 6) not in (1, 2, 2.5, 5, 10, 20, 25, 50):
        failures.append(f"speed axis step {step} is not round: {steps}")


def figure_colours(driver):
    return driver.execute_script("""
        const els = [document.getElementById('speed'), document.getElementById('direction'),
                     ...document.querySelectorAll('.tile .value')];
        return els.map((e) => getComputedStyle(e).color);""")


def page_checks(child, root, out, failures, driver):
    """The page's dial, title, axes, rose, contrast, TV view and staleness, on a station of its
    own with an hour of history."""
    station = Station(child, root, extra=["--history-seconds", "3600"])
    try:
        speed = lambda: driver.find_element(By.ID, "speed").text
        for i in range(5):
            station.line(700 + i * 10, 520)
            time.sleep(0.2)
        viewport(driver, 390, 844)
        driver.get(f"http://127.0.0.1:{station.port}/")
        wait_for(lambda: speed() not in ("", "–"), 5, "a first value")
        wait_for(lambda: driver.find_elements(By.CSS_SELECTOR, "#roseLegend li"), 10, "the rose")
        wait_for(lambda: driver.find_element(By.ID, "speedChart").get_attribute("data-ticks"), 5,
                 "the charts")

        # The dial points where the wind comes from, as the window's compass does.
        station.line(700, 520)
        time.sleep(0.3)
        shown = driver.find_element(By.ID, "direction").text
        degrees = int(shown.split()[-1].rstrip("°"))
        pixels, bearing = driver.execute_script(DIAL_JS)
        off = abs((bearing - degrees + 180) % 360 - 180)
        if pixels < 20 or off > 25:
            failures.append(f"the dial's arrow points to {bearing:.0f}° for wind from {degrees}°")
        if "from" not in driver.find_element(By.CSS_SELECTOR, ".direction").text:
            failures.append("the direction does not say \"from\"")
        if driver.title != "Test mast" or driver.find_element(By.ID, "name").text != "Test mast":
            failures.append(f"the page's title is {driver.title!r}, not the station's name")

        # Round, unique ticks; round speed steps; a rose with a legend and labelled rings.
        round_ticks(driver, "speedChart", failures)
        round_ticks(driver, "dirChart", failures)
        round_steps(driver, failures)
        driver.find_element(By.CSS_SELECTOR, "#ranges button[data-range='86400']").click()
        wait_for(lambda: driver.find_element(By.ID, "speedChart").get_attribute("data-points")
                 not in (None, "0"), 5, "the day's chart")
        day = round_ticks(driver, "speedChart", failures)
        if any(t % 3600000 for t, _ in day):
            failures.append(f"a day's ticks are not on whole hours: {day}")
        round_steps(driver, failures)
        legend = [li.text for li in driver.find_elements(By.CSS_SELECTOR, "#roseLegend li")]
        rings = json.loads(driver.find_element(By.ID, "rose").get_attribute("data-rings") or "[]")
        if len(legend) < 2 or not all(" kn" in text for text in legend) or not rings:
            failures.append(f"the rose's legend {legend} or ring labels {rings} are missing")
        driver.find_element(By.CSS_SELECTOR, "#ranges button[data-range='600']").click()

        contrast(driver, "the page", failures)
        driver.save_screenshot(os.path.join(out, "web-page-phone-light.png"))
        dark(driver, True)
        driver.save_screenshot(os.path.join(out, "web-page-phone-dark.png"))
        dark(driver, False)

        # The TV view fits one screen, the direction as large as the gust.
        for width, height in ((1920, 1080), (1280, 720)):
            viewport(driver, width, height)
            driver.get(f"http://127.0.0.1:{station.port}/?kiosk")
            wait_for(lambda: speed() not in ("", "–"), 5, "kiosk value")
            time.sleep(0.3)
            fit = driver.execute_script("""
                const d = document.documentElement, s = (id) => document.getElementById(id);
                const px = (e) => parseFloat(getComputedStyle(e).fontSize);
                const bottom = Math.max(...[...document.querySelectorAll('main *')]
                    .filter((e) => e.getClientRects().length)
                    .map((e) => e.getBoundingClientRect().bottom));
                return {scroll: d.scrollHeight, wide: d.scrollWidth, bottom, h: innerHeight,
                        w: innerWidth, dir: px(s('direction')), gust: px(s('gust')),
                        badge: px(s('connection'))};""")
            if fit["scroll"] > fit["h"] or fit["bottom"] > fit["h"] or fit["wide"] > fit["w"]:
                failures.append(f"kiosk at {width}x{height} does not fit: {fit}")
            if fit["dir"] < fit["gust"] or fit["badge"] < 18:
                failures.append(f"kiosk at {width}x{height}: text too small: {fit}")
            driver.save_screenshot(os.path.join(out, f"web-page-kiosk-{width}x{height}.png"))
        dark(driver, True)
        driver.save_screenshot(os.path.join(out, "web-page-kiosk-1280x720-dark.png"))
        dark(driver, False)

        # The board's cable pulled: every figure greys at once, but "Stale" waits for 10 s.
        viewport(driver, 390, 844)
        driver.get(f"http://127.0.0.1:{station.port}/")
        wait_for(lambda: speed() not in ("", "–"), 5, "a value")
        station.line(700, 520)
        time.sleep(0.5)
        fresh = figure_colours(driver)
        station.send_raw("unplug")
        banner = lambda: driver.find_element(By.ID, "stale")
        wait_for(lambda: banner().is_displayed(), 5, "the banner after the unplug")
        if "Stale" in banner().text:
            failures.append(f"the banner says {banner().text!r} within 10 s of the last reading")
        muted = driver.execute_script(
            "return getComputedStyle(document.querySelector('.label')).color")
        dimmed = figure_colours(driver)
        if any(c != muted for c in dimmed) or dimmed == fresh:
            failures.append(f"not every figure is dimmed: {dimmed} (muted {muted})")
        contrast(driver, "the page with stale figures", failures)
        wait_for(lambda: banner().text.startswith("Stale"), 15, "\"Stale\" past 10 s")
        driver.save_screenshot(os.path.join(out, "web-page-stale.png"))
    finally:
        station.stop()
        viewport(driver, 390, 844)

    # Without a name the page says how to give it one, never the station's id.
    station = Station(child, root, extra=["--name", ""])
    try:
        driver.get(f"http://127.0.0.1:{station.port}/")
        hint = driver.find_element(By.ID, "nameHint")
        wait_for(lambda: hint.is_displayed(), 5, "the name hint")
        name = driver.find_element(By.ID, "name").text
        if "StationName:" not in hint.text or "Ventaro" in name or driver.title != name:
            failures.append(f"unnamed station shown as {name!r} / {driver.title!r}")
    finally:
        station.stop()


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
    # The board keeps talking while the browser starts (slowly on a busy machine): a board gone
    # quiet would turn the networks' last results into "waiting for the board".
    quiet = threading.Event()

    def keep_talking(board):
        while not quiet.wait(0.5):
            board.line(700, 500)
            fed.append(time.time())
    talker = threading.Thread(target=keep_talking, args=(station,), daemon=True)
    talker.start()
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
        quiet.set()
        talker.join()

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
        station.stop()
        page_checks(args.child, tempfile.mkdtemp(prefix="ventaro-page-"), args.out, failures,
                    driver)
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
