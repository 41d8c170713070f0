#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark executable (bench_*) of a build and prints the results.
# Usage: scripts/run-benchmarks.sh BUILD_DIR [extra Google Benchmark options]
# Exits non-zero when none is found, one fails, or one reports a benchmark error.
set -uo pipefail

if [ $# -lt 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 BUILD_DIR [benchmark options]" >&2
    exit 2
fi
build=$1
shift

mapfile -t benches < <(find "$build/bench" -maxdepth 1 -type f -name 'bench_*' -perm -u+x 2>/dev/null | sort)
if [ ${#benches[@]} -eq 0 ]; then
    echo "no bench_* executables in $build/bench (configure with -DVENTARO_BENCH=ON and build)" >&2
    exit 1
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
for bench in "${benches[@]}"; do
    name=$(basename "$bench")
    echo "=== $name"
    if ! "$bench" --benchmark_out="$out/$name.json" --benchmark_out_format=json "$@"; then
        echo "FAILED: $name exited with an error" >&2
        failed=1
    elif grep -q '"error_occurred": true' "$out/$name.json"; then
        echo "FAILED: $name reported a benchmark error" >&2
        failed=1
    fi
done
exit $failed
