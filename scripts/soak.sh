#!/usr/bin/env bash
# Soak: Dotfield runs headless (sim backend) for many frames and its memory
# must stay flat.
#  1. A plain run reports malloc's bytes in use every 10,000 frames; every
#     checkpoint must show the same figure.
#  2. The same run under valgrind's massif: after the first tenth of the run,
#     the heap snapshots may vary by no more than what one frame allocates and
#     frees again (the camera's matrices), and must not end higher.
#  3. A shorter run under memcheck: no invalid access and nothing lost at exit.
#   scripts/soak.sh [FRAMES [MEMCHECK_FRAMES]]    defaults: 100000, 2000
# Builds in $ZORVO_BUILD_DIR (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/jobs.sh
root=$PWD
frames=${1:-100000}
memcheck_frames=${2:-2000}
build=${ZORVO_BUILD_DIR:-build}
every=$((frames / 10 > 0 ? frames / 10 : 1))
# The heap may swing by this much inside a frame; a leak of even one byte per
# frame grows by far more over the run.
slack=4096

scripts/deps.sh
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target dotfield_soak >/dev/null
soak=$(cd "$build/app" && pwd)/dotfield_soak

work=$(mktemp -d "${TMPDIR:-/tmp}/dotfield-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$build/app/dotfield-dot.tif" "$work/"
cd "$work"
failed=0

echo "== 1. plain run, $frames frames"
start=$(date +%s.%N)
"$soak" "$frames" "$every" || failed=1
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v n="$frames" \
  'BEGIN { printf "%.1f s, %.0f frames per second\n", e - s, n / (e - s) }'

echo "== 2. valgrind massif, $frames frames"
valgrind --tool=massif --massif-out-file=massif.out --max-snapshots=200 \
  "$soak" "$frames" "$every" >massif.log 2>&1 || { cat massif.log; failed=1; }
tail -n 2 massif.log | sed 's/^==[0-9]*== *//' | grep -v '^$' || true
awk -v slack="$slack" '
  /^time=/ { t[n] = substr($0, 6) + 0 }
  /^mem_heap_B=/ { heap[n] = substr($0, 12) + 0 }
  /^mem_heap_extra_B=/ { extra[n] = substr($0, 18) + 0; n++ }
  END {
    if (n < 10) { print "massif: too few snapshots"; exit 1 }
    last = t[n - 1]
    lo = -1; hi = 0; peak = 0; count = 0
    for (i = 0; i < n; i++) {
      if (heap[i] + extra[i] > peak) peak = heap[i] + extra[i]
      if (t[i] < last / 10) continue
      if (lo < 0 || heap[i] < lo) lo = heap[i]
      if (heap[i] > hi) hi = heap[i]
      if (count == 0) first = heap[i]
      count++
    }
    printf "massif: %d snapshots after the first tenth: heap %d to %d bytes (range %d), first %d, last %d; peak with overhead %d bytes\n",
           count, lo, hi, hi - lo, first, heap[n - 1], peak
    if (hi - lo > slack || heap[n - 1] > first + slack) { print "massif: heap NOT flat"; exit 1 }
    print "massif: heap flat"
  }' massif.out || failed=1

echo "== 3. valgrind memcheck, $memcheck_frames frames"
if valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --error-exitcode=3 "$soak" "$memcheck_frames" "$memcheck_frames" >memcheck.log 2>&1; then
  grep -E "ERROR SUMMARY|definitely lost|indirectly lost|in use at exit" memcheck.log |
    sed 's/^==[0-9]*== *//'
else
  cat memcheck.log
  failed=1
fi

if [ "$failed" -eq 0 ]; then echo "SOAK PASSED"; else echo "SOAK FAILED"; fi
exit "$failed"
