#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The web front end's figures: a station on a simulated board at 300 lines/s with 0 and with
100 live-event clients (station CPU, lines lost, line-to-event latency), /api/v1/history over
24 hours and a year of made-up history, the page's transfer size, and resident memory with the
web on and off.

    scripts/measure-web.py [BUILD_DIR]      (MEASURE_SECONDS, default 30)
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


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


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


def main():
    work = tempfile.mkdtemp(prefix="ventaro-measure-web-")
    print(f"# web figures ({seconds} s per load run, 300 lines/s)\n")
    base = run_load(os.path.join(work, "a"), 0)
    load = run_load(os.path.join(work, "b"), 100)
    p = sorted(load[3])
    pct = lambda q: p[min(len(p) - 1, int(q * len(p)))] if p else float("nan")
    print("| run | station CPU % | lines written | accepted | events | p50 ms | p99 ms |")
    print("|---|---|---|---|---|---|---|")
    print(f"| no clients | {base[0]:.1f} | {base[1]} | {base[2]} | – | – | – |")
    print(f"| 100 stream clients ({load[4]} connected) | {load[0]:.1f} | {load[1]} | {load[2]} | "
          f"{len(p)} | {pct(0.5):.1f} | {pct(0.99):.1f} |")
    print(f"\nCPU ratio: {load[0] / base[0]:.2f}x\n")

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

    rss = {}
    for mode, extra in (("web on", ()), ("web off", ("--web-off",))):
        samples = []
        for i in range(3):
            proc, _ = start(os.path.join(work, f"r{mode[-2:]}{i}"), "--every", "200", *extra)
            time.sleep(10)
            samples.append(rss_kb(proc.pid))
            stop(proc)
        rss[mode] = statistics.median(samples)
    print(f"Resident memory, no client (median of 3): web on {rss['web on']} kB, "
          f"web off {rss['web off']} kB, difference {rss['web on'] - rss['web off']} kB")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
