#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer harnesses with clang and runs each for a bounded time.
# Usage: scripts/run-fuzzers.sh [seconds-per-harness]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build-fuzz
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
dpkg-query -W -f='${Status}' clang libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed" ||
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q clang libclang-rt-14-dev
[ -f $build/CMakeCache.txt ] || CC=clang CXX=clang++ cmake -S . -B $build -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENTARO_FUZZ=ON -DVENTARO_BENCH=OFF
harnesses=(fuzz_receiver fuzz_prefs fuzz_updatepage fuzz_webquery fuzz_httprequest)
cmake --build $build -j "$(nproc)" --target "${harnesses[@]}"
mkdir -p $build/corpus
for h in "${harnesses[@]}"; do
    mkdir -p "$build/corpus/$h"
    seeds="tests/fuzz/seeds/$h"
    echo "== $h for ${seconds}s"
    log="$build/$h.log"
    status=0
    QT_QPA_PLATFORM=offscreen "$build/tests/fuzz/$h" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 "$build/corpus/$h" $( [ -d "$seeds" ] && echo "$seeds" ) \
        >"$log" 2>&1 || status=$?
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY" "$log" || true
    [ "$status" -eq 0 ] || { echo "$h found a problem (see $log)"; exit 1; }
done
