#!/usr/bin/env bash
# Builds the benchmarks in release mode in build-bench/ and runs every bench
# program. Extra arguments go to each program (Google Benchmark flags, e.g.
# --benchmark_filter=masked).
#   scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
. scripts/jobs.sh
cmake -S . -B build-bench -DZORVO_BUILD_BENCH=ON -DZORVO_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$jobs"
for program in build-bench/bench/bench_*; do
  [ -x "$program" ] || continue
  echo "== $program"
  "$program" "$@"
done
