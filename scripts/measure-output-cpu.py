#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What an output costs the station at the board's top rate, measured so that a shared, busy
machine does not decide the answer.

    scripts/measure-output-cpu.py BUILD_DIR alerts|uploads [--pairs N] [--callgrind N]

Each run is its own process (bench_alerts BM_StationCpu/0 against /20, bench_uploads
BM_CpuAt300Lines/0 against /1), the station's CPU time over a fixed number of lines. The runs
go in pairs, the order turned every pair (A B, B A, A B, ...), so a load that rises or falls
over the session weighs on both alike. Printed: every run with the load average before it,
the median and the spread of each side, the ratio of the medians and the spread of the pairs'
ratios.

--callgrind N runs N more pairs under valgrind's callgrind, counting the instructions the
process runs over the measured lines only (user space, every thread). The count does not
depend on the machine's load; it leaves out the kernel's share (reading the terminal, waking
up), which is the same with the output on or off, so its ratio is the output's own cost in
instructions. (This virtual machine gives no hardware counters: `perf stat -e instructions:u`
says "not supported".)

Environment: VENTARO_BENCH_LINES and VENTARO_BENCH_WARMUP_LINES reach the benchmarks.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

CASES = {
    "alerts": ("bench_alerts", "BM_StationCpu/0/", "BM_StationCpu/20/", "no rules", "20 rules"),
    "uploads": ("bench_uploads", "BM_CpuAt300Lines/0/", "BM_CpuAt300Lines/1/", "all off",
                "all six on"),
}


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def run(bench, name, callgrind=False):
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.json")
        cmd = [bench, "--benchmark_filter=^" + re.escape(name), "--benchmark_out=" + out,
               "--benchmark_out_format=json"]
        if callgrind:
            cmd = ["valgrind", "--tool=callgrind", "--instr-atstart=no",
                   "--callgrind-out-file=" + os.path.join(tmp, "callgrind.%p")] + cmd
        p = subprocess.run(cmd, env=env, capture_output=True, text=True)
        if p.returncode != 0 or not os.path.exists(out):
            sys.exit("%s %s failed:\n%s" % (bench, name, p.stderr[-2000:]))
        with open(out) as f:
            b = json.load(f)["benchmarks"][0]
        if b.get("error_occurred"):
            sys.exit("%s %s: %s" % (bench, name, b.get("error_message")))
        result = {"cpu_ms": b["cpu_ms"], "lines": b["lines"], "lines_per_s": b["lines_per_s"],
                  "extra": {k: b[k] for k in ("ntfy_posts", "uploads_sent") if k in b}}
        if callgrind:
            found = re.findall(r"Collected : (\d+)", p.stderr)
            result["ir"] = max(int(n) for n in found)  # the board's child counts nothing
        return result


def spread(values):
    return "%.4g (%.4g–%.4g)" % (statistics.median(values), min(values), max(values))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--callgrind", type=int, default=0)
    args = parser.parse_args()
    exe, a_name, b_name, a_label, b_label = CASES[args.case]
    bench = os.path.join(args.build, "bench", exe)

    print("| pair | order | load before | %s: CPU ms | %s: CPU ms | B/A |" % (a_label, b_label))
    print("|---|---|---|---|---|---|")
    a_cpu, b_cpu, ratios = [], [], []
    for i in range(args.pairs):
        order = [("A", a_name), ("B", b_name)]
        if i % 2:
            order.reverse()
        got, loads = {}, []
        for side, name in order:
            loads.append(load())
            got[side] = run(bench, name)
        a_cpu.append(got["A"]["cpu_ms"])
        b_cpu.append(got["B"]["cpu_ms"])
        ratios.append(got["B"]["cpu_ms"] / got["A"]["cpu_ms"])
        print("| %d | %s | %s | %.1f (%d lines, %.1f/s) | %.1f (%d lines, %.1f/s) %s | %.3f |" % (
            i + 1, " ".join(s for s, _ in order), ", ".join(loads), got["A"]["cpu_ms"],
            got["A"]["lines"], got["A"]["lines_per_s"], got["B"]["cpu_ms"], got["B"]["lines"],
            got["B"]["lines_per_s"], got["B"]["extra"] or "", ratios[-1]))
        sys.stdout.flush()
    if args.pairs:
        print()
        print("CPU ms, median (min–max): %s %s, %s %s; ratio of medians **%.3f**; "
              "pairs' ratios %s" % (a_label, spread(a_cpu), b_label, spread(b_cpu),
                                     statistics.median(b_cpu) / statistics.median(a_cpu),
                                     spread(ratios)))

    if args.callgrind:
        print()
        print("| callgrind pair | %s: instructions | %s: instructions | B/A |" % (a_label,
                                                                              b_label))
        print("|---|---|---|---|")
        ir_ratios = []
        for i in range(args.callgrind):
            a = run(bench, a_name, callgrind=True)
            b = run(bench, b_name, callgrind=True)
            ir_ratios.append(b["ir"] / a["ir"])
            print("| %d | %d (%d lines) | %d (%d lines) %s | %.4f |" % (
                i + 1, a["ir"], a["lines"], b["ir"], b["lines"], b["extra"] or "",
                ir_ratios[-1]))
            sys.stdout.flush()
        print()
        print("Instructions, ratio B/A: %s" % spread(ir_ratios))


if __name__ == "__main__":
    main()
