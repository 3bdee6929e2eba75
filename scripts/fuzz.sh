#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for
# a bounded time; fails on any finding. A target's own libFuzzer options (an
# input size limit, say) are read from fuzz/<target>.options, one line.
#   scripts/fuzz.sh [seconds-per-target]   (default 30; the sound targets that
#                                          mix every input get 4-6 times that)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/jobs.sh
root=$PWD
seconds=${1:-30}
scripts/deps.sh
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DZORVO_BUILD_FUZZ=ON -DZORVO_BUILD_TESTS=OFF \
  -DZORVO_BUILD_APP=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"
shopt -s nullglob
status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  # Seed corpora are named by absolute path: the fuzzer runs inside $build.
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  options=()
  [ -f "fuzz/$name.options" ] && read -r -a options <"fuzz/$name.options"
  # The targets that play and mix every input they load run about a hundred
  # inputs a second where the readers run many thousands: they get a longer
  # slot, so that a run sees tens of thousands of their inputs too.
  case $name in
    fuzz_wav) slot=$((seconds * 6)) ;;
    fuzz_music) slot=$((seconds * 4)) ;;
    *) slot=$seconds ;;
  esac
  echo "== $name for ${slot}s"
  if ! (cd "$build" && "./fuzz/$name" -max_total_time="$slot" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 ${options[@]+"${options[@]}"} "corpus/$name" "${seeds[@]}" 2>&1 | tail -n 12); then
    status=1
  fi
done
exit $status
