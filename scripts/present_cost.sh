#!/usr/bin/env bash
# CPU time of one presented frame of the Dotfield demo in a real window under
# Xvfb with openbox, against the floor: a cold copy of the 800 x 400 32-bit
# frame, measured in the same run. Runs the demo windowed and full screen
# (scaled to the screen), each with the backend's own choice of presentation
# and with the renderer forced, for a few seconds after a warm-up, and reads
# its CPU time (all threads) from /proc and its presented frames from
# ZORVO_PRESENT_STATS.
#   scripts/present_cost.sh [seconds] [build-dir]
# The build directory (default build-bench) is configured with the benchmarks
# and built if needed.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/jobs.sh

seconds=${1:-5}
build=${2:-build-bench}
if [ ! -x "$build/app/dotfield_fullscreen" ] || [ ! -x "$build/bench/present_floor" ]; then
  cmake -S . -B "$build" -DZORVO_BUILD_BENCH=ON -DZORVO_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j "$jobs" --target dotfield dotfield_fullscreen present_floor >/dev/null || exit 1

work=$(mktemp -d "${TMPDIR:-/tmp}/present-cost.XXXXXX")
xvfb="" wm="" demo=""
cleanup() {
  [ -n "$demo" ] && kill "$demo" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source scripts/xserver.sh
start_xvfb "$work" || { echo "Xvfb did not start"; exit 1; }
start_openbox "$work" || { echo "openbox did not start"; exit 1; }
export SDL_AUDIODRIVER=dummy

# CPU time of process $1 in microseconds: the run time of all its threads
# from /proc (nanoseconds, where the user + system ticks of /proc/PID/stat
# would only count hundredths of a second).
cpu_us() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f", t / 1000 }'
}
# Presents counted so far by the running demo.
presents() { tail -n 1 "$work/stats" 2>/dev/null | awk '{ print $2 }'; }
# Whether the running demo has presented its first second of frames.
warmed() { [ "$(presents)" -ge 60 ] 2>/dev/null; }

floor=$("$build/bench/present_floor" 300)
echo "floor: cold copy of the 800x400 32-bit frame: $floor us"
printf '%-12s %-9s %-9s %8s %8s %10s %8s\n' mode asked used fps frames "us/frame" ratio

# run LABEL PROGRAM PRESENT(auto|renderer|surface)
run() {
  local label=$1 program=$2 asked=$3
  rm -f "$work/stats"
  local env=(ZORVO_PRESENT_STATS="$work/stats")
  [ "$asked" != auto ] && env+=(ZORVO_SDL_PRESENT="$asked")
  (cd "$build/app" && exec env "${env[@]}" "./$program" >"$work/demo.log" 2>&1) &
  demo=$!
  # Warm-up: start-up and the first second of frames are left out.
  if ! wait_for 150 warmed; then
    echo "$label: the demo presented nothing"; cat "$work/demo.log"
    kill "$demo" 2>/dev/null; wait "$demo" 2>/dev/null; demo=""
    return
  fi
  sleep 1
  local f0 c0 t0 f1 c1 t1 path
  f0=$(presents); c0=$(cpu_us "$demo"); t0=$(date +%s.%N)
  sleep "$seconds"
  f1=$(presents); c1=$(cpu_us "$demo"); t1=$(date +%s.%N)
  path=$(tail -n 1 "$work/stats" | awk '{ print $3 }')
  kill "$demo" 2>/dev/null
  wait "$demo" 2>/dev/null
  demo=""
  awk -v l="$label" -v a="$asked" -v p="$path" -v f0="$f0" -v f1="$f1" -v c0="$c0" -v c1="$c1" \
      -v t0="$t0" -v t1="$t1" -v floor="$floor" 'BEGIN {
    frames = f1 - f0; per = (c1 - c0) / frames
    printf "%-12s %-9s %-9s %8.1f %8d %10.0f %8.1f\n", l, a, p, frames / (t1 - t0), frames, per, per / floor
  }'
}

run window dotfield auto
run window dotfield renderer
run fullscreen dotfield_fullscreen auto
run fullscreen dotfield_fullscreen renderer
