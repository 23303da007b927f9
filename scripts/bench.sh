#!/usr/bin/env bash
# Builds the benchmarks (optimised, with OpenCV beside us) and runs them: the
# kernel benchmarks, then the first Open (a bitmap beside imread, a GIF on its
# own) and the whole runs, each in fresh processes. Extra arguments go to
# every kernel benchmark, e.g. --benchmark_filter=Mean.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIXTAREL_BUILD_BENCH=ON -DPIXTAREL_BUILD_TESTS=OFF
cmake --build build/bench
for b in build/bench/bench/*/bench_*; do
    if [ -f "$b" ] && [ -x "$b" ]; then
        "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
    fi
done
bench/open/run.sh build/bench
bench/open/gif.sh build/bench
bench/wholerun/run.sh build/bench
