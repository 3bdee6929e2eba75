#!/usr/bin/env bash
# CPU time of one presented frame of the Dotfield demo in a real window under
# Xvfb with openbox, the X server's share counted too, against the floors
# measured in the same run with the same pacing (60 frames a second):
#   xshm  a ready 32-bit frame of the same size put with XShmPutImage + XSync
#   sdl   a ready 16-bit frame of the same size shown through SDL's window
#         surface (SDL_BlitSurface + SDL_UpdateWindowSurface)
#   copy  a cold copy of the 800 x 400 32-bit frame (many repetitions)
# Modes: the window at 1x and 2x (ZORVO_SCALE=2) and full screen (scaled to
# the screen, SCREEN=WIDTHxHEIGHT, default 1920x1080, so that the 2x window
# fits), each with the backend's own choice of presentation, and with the
# renderer forced; and a resizable window (ZORVO_RESIZABLE=1) made at 1x and
# resized by the window manager after the warm-up, to 2x and to 2x with bars
# (1700x850, no floors of that size). For each run: the program's CPU, the X
# server's (all threads, from /proc/PID/task/*/schedstat), their total per
# frame, and the ratios of the total to both floors of that size and to the
# cold copy. Pass PIN=cpulist to pin the programs and the X server (taskset),
# MODES="window fullscreen/auto ..." to run only the modes of those labels
# (LABEL/ASKED: only that choice of presentation), and only the floors of the
# sizes they use; ROUNDS=N to measure the floors and the modes N times in
# turn and print the medians as well.
#   scripts/present_cost.sh [seconds] [build-dir]
# The build directory (default build-bench) is configured with the benchmarks
# and built if needed.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/jobs.sh

seconds=${1:-5}
build=${2:-build-bench}
targets=(dotfield dotfield_fullscreen present_floor floor_xshm floor_sdl)
missing=0
for t in "${targets[@]}"; do
  [ -x "$build/app/$t" ] || [ -x "$build/bench/$t" ] || missing=1
done
if [ "$missing" = 1 ]; then
  cmake -S . -B "$build" -DZORVO_BUILD_BENCH=ON -DZORVO_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >/dev/null || exit 1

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

pin=()
[ -n "${PIN:-}" ] && pin=(taskset -c "$PIN")

source scripts/xserver.sh
screen=${SCREEN:-1920x1080}
start_xvfb "$work" "$screen" || { echo "Xvfb did not start"; exit 1; }
[ -n "${PIN:-}" ] && taskset -a -p -c "$PIN" "$xvfb" >/dev/null
start_openbox "$work" || { echo "openbox did not start"; exit 1; }
export SDL_AUDIODRIVER=dummy

# CPU time of process $1 in microseconds: the run time of all its threads
# from /proc (nanoseconds, where the user + system ticks of /proc/PID/stat
# would only count hundredths of a second).
cpu_us() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f", t / 1000 }'
}
# Presents counted so far by the running program.
presents() { tail -n 1 "$work/stats" 2>/dev/null | awk '{ print $2 }'; }
# Whether the running program has presented its first second of frames.
warmed() { [ "$(presents)" -ge 60 ] 2>/dev/null; }

copy=$("$build/bench/present_floor" 3000)
echo "cold copy of the 800x400 32-bit frame: $copy us (median of 3000)"
echo "screen $screen; load average: $(cut -d' ' -f1-3 /proc/loadavg)"

declare -A floor_xshm floor_sdl
# measure LABEL ASKED SIZE DIR PROGRAM [ARGS...]; env in the array `extra`.
# With `resize` set (WIDTH HEIGHT) the program's window is resized to it
# after the warm-up, and the warm-up starts again.
# Prints a row; sets `total` to the total us per frame (empty on failure).
measure() {
  local label=$1 asked=$2 size=$3 dir=$4
  shift 4
  total=""
  rm -f "$work/stats"
  (cd "$dir" && exec env ZORVO_PRESENT_STATS="$work/stats" "${extra[@]}" "${pin[@]}" "$@" \
     >"$work/run.log" 2>&1) &
  demo=$!
  # Warm-up: start-up and the first second of frames are left out.
  if ! wait_for 150 warmed; then
    echo "$label: presented nothing"; cat "$work/run.log"
    kill "$demo" 2>/dev/null; wait "$demo" 2>/dev/null; demo=""
    return
  fi
  if [ -n "${resize:-}" ]; then
    local id="" presented
    find_window() { id=$(xdotool search --onlyvisible --pid "$demo" 2>/dev/null | head -n 1); [ -n "$id" ]; }
    if ! wait_for 50 find_window || ! xdotool windowsize --sync "$id" $resize; then
      echo "$label: cannot resize the window"
      kill "$demo" 2>/dev/null; wait "$demo" 2>/dev/null; demo=""
      return
    fi
    presented=$(presents)
    resized() { [ "$(presents)" -ge $((presented + 60)) ] 2>/dev/null; }
    wait_for 150 resized
    local got
    got=$(xdotool getwindowgeometry "$id" | awk '/Geometry:/ { print $2 }')
    [ "$got" = "${resize/ /x}" ] || echo "$label: the window is $got, not ${resize/ /x}"
  fi
  sleep 1
  local f0 c0 x0 t0 f1 c1 x1 t1 path
  f0=$(presents); c0=$(cpu_us "$demo"); x0=$(cpu_us "$xvfb"); t0=$(date +%s.%N)
  sleep "$seconds"
  f1=$(presents); c1=$(cpu_us "$demo"); x1=$(cpu_us "$xvfb"); t1=$(date +%s.%N)
  path=$(tail -n 1 "$work/stats" | awk '{ print $3 }')
  kill "$demo" 2>/dev/null
  wait "$demo" 2>/dev/null
  demo=""
  local line
  line=$(awk -v l="$label" -v a="$asked" -v p="$path" -v s="$size" -v f0="$f0" -v f1="$f1" \
      -v c0="$c0" -v c1="$c1" -v x0="$x0" -v x1="$x1" -v t0="$t0" -v t1="$t1" -v copy="$copy" \
      -v fx="${floor_xshm[$size]:-}" -v fs="${floor_sdl[$size]:-}" 'BEGIN {
    frames = f1 - f0; prog = (c1 - c0) / frames; x = (x1 - x0) / frames; tot = prog + x
    rx = fx != "" ? sprintf("%.2f", tot / fx) : "-"
    rs = fs != "" ? sprintf("%.2f", tot / fs) : "-"
    printf "%-11s %-9s %-9s %-9s %6.1f %8.0f %8.0f %8.0f %7s %7s %7.1f|%.0f\n", l, a, p, s,
           frames / (t1 - t0), prog, x, tot, rx, rs, tot / copy, tot
  }')
  total=${line##*|}
  echo "${line%|*}"
}

printf '%-11s %-9s %-9s %-9s %6s %8s %8s %8s %7s %7s %7s\n' mode asked used size fps \
  "prog us" "X us" "total" x_xshm x_sdl x_copy
# Whether the mode labelled $1 (presentation $2) is to be run.
wanted() {
  [ -z "${MODES:-}" ] || [[ " $MODES " == *" $1 "* ]] || { [ -n "${2:-}" ] && [[ " $MODES " == *" $1/$2 "* ]]; }
}
# Whether any of the modes labelled $@ is to be run, whatever its presentation.
any_wanted() {
  local m l
  [ -z "${MODES:-}" ] && return 0
  for m in $MODES; do
    for l in "$@"; do [ "${m%%/*}" = "$l" ] && return 0; done
  done
  return 1
}
# The floors first, each size the modes below use.
sizes=()
any_wanted window floors && sizes+=(800x400)
any_wanted window-2x resized floors && sizes+=(1600x800)
any_wanted fullscreen floors && sizes+=("$screen")
extra=()
floors() {
  local size
  floor_xshm=() floor_sdl=()
  for size in "${sizes[@]}"; do
    measure floor-xshm - "$size" "$build/bench" ./floor_xshm "${size%x*}" "${size#*x}"
    floor_xshm[$size]=$total
    if [ "$size" = "$screen" ]; then
      measure floor-sdl - "$size" "$build/bench" ./floor_sdl full
    else
      measure floor-sdl - "$size" "$build/bench" ./floor_sdl "${size%x*}" "${size#*x}"
    fi
    floor_sdl[$size]=$total
  done
}

# run LABEL SIZE PROGRAM PRESENT(auto|renderer|surface) [ENV...]
run() {
  local label=$1 size=$2 program=$3 asked=$4
  shift 4
  wanted "$label" "$asked" || return 0
  extra=("$@")
  [ "$asked" != auto ] && extra+=(ZORVO_SDL_PRESENT="$asked")
  measure "$label" "$asked" "$size" "$build/app" "./$program"
  extra=()
}

modes() {
  run window 800x400 dotfield auto
  run window 800x400 dotfield renderer
  run window-2x 1600x800 dotfield auto ZORVO_SCALE=2
  resize="1600 800" run resized 1600x800 dotfield auto ZORVO_RESIZABLE=1
  resize="1700 850" run resized 1700x850 dotfield auto ZORVO_RESIZABLE=1
  run fullscreen "$screen" dotfield_fullscreen auto
  run fullscreen "$screen" dotfield_fullscreen renderer
}

# ROUNDS=N: the floors and the modes N times in turn, each mode's ratios
# taken to the floors of its own round, so that a change of the machine's
# load falls on both; then the medians of each row over the rounds.
rounds=${ROUNDS:-1}
for ((round = 1; round <= rounds; ++round)); do
  [ "$rounds" -gt 1 ] && echo "round $round of $rounds; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  floors
  modes
done > >(tee "$work/rows")
wait $!  # the rows are all in the file
if [ "$rounds" -gt 1 ]; then
  echo "medians of $rounds rounds (total, x_xshm, x_sdl: each over the rounds)"
  awk '$1 != "round" && $1 != "mode" && NF == 11 {
    key = $1 " " $2 " " $4
    if (!(key in n)) order[++keys] = key
    k = ++n[key]; prog[key, k] = $6; xs[key, k] = $7; tot[key, k] = $8
    rx[key, k] = $9; rs[key, k] = $10; used[key] = $3
  }
  function median(a, key, count,   i, j, t, v) {
    for (i = 1; i <= count; ++i) v[i] = a[key, i]
    for (i = 1; i <= count; ++i) for (j = i + 1; j <= count; ++j)
      if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
    if (v[1] == "-") return "-"
    if (count % 2) return v[(count + 1) / 2]
    t = (v[count / 2] + v[count / 2 + 1]) / 2
    return t >= 10 ? sprintf("%.0f", t) : sprintf("%.2f", t)
  }
  function range(a, key, count,   i, lo, hi) {
    lo = hi = a[key, 1]
    for (i = 2; i <= count; ++i) { if (a[key, i] + 0 < lo + 0) lo = a[key, i]; if (a[key, i] + 0 > hi + 0) hi = a[key, i] }
    return lo == "-" ? "-" : lo "-" hi
  }
  END {
    printf "%-11s %-9s %-9s %-9s %8s %8s %8s %7s %-11s %7s\n", "mode", "asked", "used", "size",
           "prog us", "X us", "total", "x_xshm", "(range)", "x_sdl"
    for (i = 1; i <= keys; ++i) {
      key = order[i]; c = n[key]; split(key, f, " ")
      printf "%-11s %-9s %-9s %-9s %8s %8s %8s %7s %-11s %7s\n", f[1], f[2], used[key], f[3],
             median(prog, key, c), median(xs, key, c), median(tot, key, c), median(rx, key, c),
             range(rx, key, c), median(rs, key, c)
    }
  }' "$work/rows"
fi
