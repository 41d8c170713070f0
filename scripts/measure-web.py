#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The web front end's figures: two stations side by side on simulated boards at 300 lines/s, one
with 100 live-event clients and one with none (station CPU over the same seconds, lines lost,
line-to-event latency), /api/v1/history over 24 hours and a year of made-up history, the page's
transfer size, resident memory (RSS and PSS) with the web on and off, and the first live value in
freshly started headless Chromiums.

The 100 clients are read the way load generators read them: one event loop (selectors) for all
connections. On loopback the receiving side's kernel work, waking the reader included, runs
inside the station's send(), so the reader's shape shows in the station's CPU. MEASURE_READERS
adds a second pair per round with one blocking thread per client, which makes every event
wake 100 sleeping threads from the station's sends.

    scripts/measure-web.py [BUILD_DIR]
        MEASURE_SECONDS   seconds per load run (default 30)
        MEASURE_REPEATS   rounds of load pairs, a station without and one with clients (default 10)
        MEASURE_READERS   "loop" (default) or "loop,threads": the client shapes of each round
        MEASURE_BROWSERS  cold browser starts for the first value (default 5; 0: none)
"""
import gzip
import os
import selectors
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
child = os.path.join(build, "tests/web/web_station_child")
make_history = os.path.join(build, "bin/ventaro-make-history")
seconds = int(os.environ.get("MEASURE_SECONDS", "30"))
repeats = int(os.environ.get("MEASURE_REPEATS", "10"))
browsers = int(os.environ.get("MEASURE_BROWSERS", "5"))
reader_shapes = os.environ.get("MEASURE_READERS", "loop").split(",")
hz = os.sysconf("SC_CLK_TCK")


def start(root, *extra):
    proc = subprocess.Popen([child, "--root", root, "--every", "10", "--burst", "3", *extra],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    port = int(proc.stdout.readline().split()[1])
    return proc, port


def stop(proc):
    proc.stdin.write("quit\n")
    proc.stdin.flush()
    out = proc.stdout.read()
    proc.wait(20)
    words = out.split()
    return int(words[words.index("written") + 1]), int(words[words.index("accepted") + 1])


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def memory_kb(pid):
    """Resident (VmRSS) and proportional (Pss: shared pages split among their users) set."""
    out = {}
    for name in ("status", "smaps_rollup"):
        with open(f"/proc/{pid}/{name}") as f:
            for line in f:
                key = line.split(":")[0]
                if key in ("VmRSS", "Pss"):
                    out[key] = int(line.split()[1])
    return out


def take_events(buf, now_ms, latencies):
    """Cuts the complete events off buf, records (receive time - event id) for each and returns
    what is left (an event not yet complete)."""
    while b"\n\n" in buf:
        block, buf = buf.split(b"\n\n", 1)
        for line in block.split(b"\n"):
            if line.startswith(b"id: "):
                latencies.append(now_ms - int(line[4:]))
    return buf


def open_stream(port):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(b"GET /api/v1/events HTTP/1.1\r\nHost: x\r\n\r\n")
    return s


class LoopReader(threading.Thread):
    """All the live-event clients on one selector loop, as a load generator reads them."""

    def __init__(self, port, clients, latencies, stop_flag):
        super().__init__(daemon=True)
        self.port, self.clients, self.latencies, self.stop_flag = port, clients, latencies, stop_flag
        self.answered = set()

    @property
    def connected(self):
        return len(self.answered)

    def run(self):
        sel = selectors.DefaultSelector()
        bufs = {}
        for i in range(self.clients):
            s = open_stream(self.port)
            s.setblocking(False)
            sel.register(s, selectors.EVENT_READ, i)
            bufs[i] = b""
        while not self.stop_flag.is_set():
            for key, _ in sel.select(1):
                try:
                    data = key.fileobj.recv(65536)
                except BlockingIOError:
                    continue
                if not data:
                    sel.unregister(key.fileobj)
                    continue
                buf = bufs[key.data] + data
                if b" 200 OK" in buf[:20]:
                    self.answered.add(key.data)
                bufs[key.data] = take_events(buf, time.time() * 1000, self.latencies)
        for key in list(sel.get_map().values()):
            key.fileobj.close()


class ThreadReader(threading.Thread):
    """One live-event client on its own thread, blocked in recv() between events."""

    def __init__(self, port, latencies, stop_flag):
        super().__init__(daemon=True)
        self.port, self.latencies, self.stop_flag = port, latencies, stop_flag
        self.connected = 0

    def run(self):
        s = open_stream(self.port)
        s.settimeout(1)
        buf = b""
        while not self.stop_flag.is_set():
            try:
                data = s.recv(65536)
            except socket.timeout:
                continue
            if not data:
                break
            buf += data
            if b" 200 OK" in buf[:20]:
                self.connected = 1
            buf = take_events(buf, time.time() * 1000, self.latencies)
        s.close()


def run_pair(work, round_no, shape):
    """Two stations on simulated boards side by side, 100 clients on one of them (the first or
    the second, by round), both stations' CPU taken over the same seconds: the machine's
    passing load falls on both, where runs one after the other each met a different moment."""
    stations = [start(os.path.join(work, f"{shape}{round_no}{n}"), "--max-clients", "128")
                for n in range(2)]
    (loaded, port), (quiet, _) = stations if round_no % 2 == 0 else stations[::-1]
    time.sleep(5)  # warm-up
    latencies, flag = [], threading.Event()
    if shape == "threads":
        readers = [ThreadReader(port, latencies, flag) for _ in range(100)]
    else:
        readers = [LoopReader(port, 100, latencies, flag)]
    for r in readers:
        r.start()
    time.sleep(2)
    latencies.clear()
    t0, c_loaded, c_quiet = time.monotonic(), cpu_ticks(loaded.pid), cpu_ticks(quiet.pid)
    time.sleep(seconds)
    elapsed = time.monotonic() - t0
    cpu_loaded = (cpu_ticks(loaded.pid) - c_loaded) / hz / elapsed * 100
    cpu_quiet = (cpu_ticks(quiet.pid) - c_quiet) / hz / elapsed * 100
    flag.set()
    return {"loaded": (cpu_loaded, *stop(loaded)), "quiet": (cpu_quiet, *stop(quiet)),
            "latencies": latencies, "connected": sum(r.connected for r in readers)}


def timed_get(port, path, repeats=7):
    times = []
    for _ in range(repeats):
        t = time.perf_counter()
        with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}") as r:
            body = r.read()
        times.append((time.perf_counter() - t) * 1000)
    return statistics.median(times), len(body)


def first_value(work):
    """performance.mark('first-value') in a freshly started headless Chromium, as the browser
    test reads it, for the first load and for a second load of the same browser."""
    if browsers <= 0:
        return
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
    except ImportError:
        print("\nFirst value: selenium is not installed")
        return
    proc, port = start(os.path.join(work, "f"), "--every", "200")
    time.sleep(3)
    mark = ("const m = performance.getEntriesByName('first-value')[0]; "
            "return m ? m.startTime : null")
    cold, warm = [], []
    for _ in range(browsers):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--disable-background-networking", "--disable-component-update",
                     "--no-first-run", "--disable-sync", "--window-size=390,844"):
            options.add_argument(flag)
        driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        try:
            for into in (cold, warm):
                driver.get(f"http://127.0.0.1:{port}/")
                end = time.monotonic() + 5
                while time.monotonic() < end and driver.execute_script(mark) is None:
                    time.sleep(0.02)
                into.append(driver.execute_script(mark))
        finally:
            driver.quit()
    stop(proc)
    show = lambda v: ", ".join("none" if x is None else f"{x:.0f}" for x in v)
    print(f"\nFirst live value, ms after navigation: first load of a fresh browser {show(cold)}; "
          f"second load {show(warm)}")


def main():
    work = tempfile.mkdtemp(prefix="ventaro-measure-web-")
    print(f"# web figures ({seconds} s per load run, 300 lines/s)\n")
    print("| run | station CPU % | lines written | accepted | events | p50 ms | p99 ms |")
    print("|---|---|---|---|---|---|---|")
    ratios = {shape: [] for shape in reader_shapes}
    latencies = {shape: [] for shape in reader_shapes}
    percentile = lambda p, q: p[min(len(p) - 1, int(q * len(p)))] if p else float("nan")
    for i in range(repeats):
        for shape in reader_shapes:
            pair = run_pair(work, i, shape)
            quiet, loaded = pair["quiet"], pair["loaded"]
            latencies[shape] += pair["latencies"]
            p = sorted(pair["latencies"])
            print(f"| no clients | {quiet[0]:.2f} | {quiet[1]} | {quiet[2]} | – | – | – |")
            print(f"| 100 stream clients, {shape} ({pair['connected']} connected) | "
                  f"{loaded[0]:.2f} | {loaded[1]} | {loaded[2]} | {len(p)} | "
                  f"{percentile(p, 0.5):.1f} | {percentile(p, 0.99):.1f} |")
            ratios[shape].append(loaded[0] / quiet[0])
    for shape in reader_shapes:
        p = sorted(latencies[shape])
        print(f"\nReaders on {shape}: CPU ratio (with / without clients, per pair) "
              f"{', '.join(f'{r:.2f}' for r in ratios[shape])}; "
              f"median {statistics.median(ratios[shape]):.2f}x")
        print(f"Latency over all its runs: p50 {percentile(p, 0.5):.1f} ms, "
              f"p99 {percentile(p, 0.99):.1f} ms, {len(p)} events")
    print()

    root = os.path.join(work, "h")
    os.makedirs(os.path.join(root, "data/ventaro"))
    subprocess.run([make_history, os.path.join(root, "data/ventaro/history.sqlite"), "--days", "365"],
                   check=True, stdout=subprocess.DEVNULL)
    proc, port = start(root, "--every", "0")
    time.sleep(2)
    print("| request | median ms (7 runs) | bytes |")
    print("|---|---|---|")
    for path in ("/api/v1/history?from=-24h", "/api/v1/history?from=-24h&step=60",
                 "/api/v1/history?from=-1y", "/api/v1/history?from=-1y&format=csv",
                 "/api/v1/rose?from=-1y", "/api/v1/records", "/api/v1/current", "/metrics"):
        ms, size = timed_get(port, path)
        print(f"| `{path}` | {ms:.1f} | {size} |")
    total_raw = total_gz = 0
    for path in ("/", "/js/main.js", "/style.css", "/icon.svg"):
        with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}") as r:
            body = r.read()
        total_raw += len(body)
        total_gz += len(gzip.compress(body, 9))
    print(f"\nPage transfer: {total_raw} bytes as served, {total_gz} bytes gzip -9 "
          f"(plus the first API answers)\n")
    stop(proc)

    memory = {}
    modes = (("web on, no client", (), False), ("web on, after one page", (), True),
             ("web off", ("--web-off",), False))
    for i in range(3):
        for mode, extra, visit in modes:
            proc, port = start(os.path.join(work, f"r{len(memory)}{i}{mode[-3:]}"), "--every",
                               "200", *extra)
            if visit:
                time.sleep(1)
                urllib.request.urlopen(f"http://127.0.0.1:{port}/").read()
            time.sleep(10)
            memory.setdefault(mode, []).append(memory_kb(proc.pid))
            stop(proc)
    print("| memory, median of 3 after 10 s | RSS kB | PSS kB |")
    print("|---|---|---|")
    for mode, samples in memory.items():
        print(f"| {mode} | {statistics.median(s['VmRSS'] for s in samples)} | "
              f"{statistics.median(s['Pss'] for s in samples)} |")
    first_value(work)
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
