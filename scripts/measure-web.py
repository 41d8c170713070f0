#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The web front end's figures: a station on a simulated board at 300 lines/s with 0 and with
100 live-event clients (station CPU, lines lost, line-to-event latency), /api/v1/history over
24 hours and a year of made-up history, the page's transfer size, resident memory (RSS and PSS)
with the web on and off, and the first live value in freshly started headless Chromiums.

    scripts/measure-web.py [BUILD_DIR]
        MEASURE_SECONDS   seconds per load run (default 30)
        MEASURE_REPEATS   pairs of load runs, without and with clients, interleaved (default 3)
        MEASURE_BROWSERS  cold browser starts for the first value (default 5; 0: none)
"""
import gzip
import os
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
repeats = int(os.environ.get("MEASURE_REPEATS", "3"))
browsers = int(os.environ.get("MEASURE_BROWSERS", "5"))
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


class StreamReader(threading.Thread):
    """One live-event client: records (receive time - event id) for each current event."""

    def __init__(self, port, latencies, stop_flag):
        super().__init__(daemon=True)
        self.port, self.latencies, self.stop_flag = port, latencies, stop_flag
        self.ok = False

    def run(self):
        s = socket.create_connection(("127.0.0.1", self.port))
        s.sendall(b"GET /api/v1/events HTTP/1.1\r\nHost: x\r\n\r\n")
        s.settimeout(1)
        buf = b""
        while not self.stop_flag.is_set():
            try:
                data = s.recv(65536)
            except socket.timeout:
                continue
            if not data:
                break
            now_ms = time.time() * 1000
            buf += data
            if b" 200 OK" in buf[:20]:
                self.ok = True
            while b"\n\n" in buf:
                block, buf = buf.split(b"\n\n", 1)
                for line in block.split(b"\n"):
                    if line.startswith(b"id: "):
                        self.latencies.append(now_ms - int(line[4:]))
        s.close()


def run_load(root, clients):
    proc, port = start(root, "--max-clients", "128")
    time.sleep(5)  # warm-up
    latencies, flag = [], threading.Event()
    readers = [StreamReader(port, latencies, flag) for _ in range(clients)]
    for r in readers:
        r.start()
    time.sleep(2)
    latencies.clear()
    t0, c0 = time.monotonic(), cpu_ticks(proc.pid)
    time.sleep(seconds)
    cpu = (cpu_ticks(proc.pid) - c0) / hz / (time.monotonic() - t0) * 100
    flag.set()
    written, accepted = stop(proc)
    connected = sum(r.ok for r in readers)
    return cpu, written, accepted, latencies, connected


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
    ratios, everything = [], []
    for i in range(repeats):
        base = run_load(os.path.join(work, f"a{i}"), 0)
        load = run_load(os.path.join(work, f"b{i}"), 100)
        everything += load[3]
        p = sorted(load[3])
        pct = lambda q: p[min(len(p) - 1, int(q * len(p)))] if p else float("nan")
        print(f"| no clients | {base[0]:.2f} | {base[1]} | {base[2]} | – | – | – |")
        print(f"| 100 stream clients ({load[4]} connected) | {load[0]:.2f} | {load[1]} | "
              f"{load[2]} | {len(p)} | {pct(0.5):.1f} | {pct(0.99):.1f} |")
        ratios.append(load[0] / base[0])
    p = sorted(everything)
    pct = lambda q: p[min(len(p) - 1, int(q * len(p)))] if p else float("nan")
    print(f"\nCPU ratio (with / without clients, per pair): "
          f"{', '.join(f'{r:.2f}' for r in ratios)}; median {statistics.median(ratios):.2f}x")
    print(f"Latency over all runs: p50 {pct(0.5):.1f} ms, p99 {pct(0.99):.1f} ms, "
          f"{len(p)} events\n")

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
    for path in ("/", "/app.js", "/style.css", "/icon.svg"):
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
