#!/usr/bin/env bash
# Dotfield in a real window on the sdl backend, under Xvfb with openbox:
#  1. the window is titled "Dotfield" and shows dots inside the lattice's
#     bounds and nowhere else, two screenshots a moment apart differ,
#     debug.txt holds the start-up lines, and Escape ends the demo with exit
#     code 0;
#  2. closing the window as a user does (alt+F4 under openbox) ends it with 0.
#   window_test.sh DOTFIELD DOT.tif SHOT_CHECK [LSAN_SUPPRESSIONS KEEP_LOADED.so]
# The last two are for a sanitized build: the suppressions file for system
# libraries' leaks and a library preloaded into the demo that keeps run-time
# loaded libraries mapped, so that their leaks can be matched by name.
set -uo pipefail

dotfield=$1
dot=$2
check=$3
suppressions=${4:-}
keep_loaded=${5:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/dotfield-window.XXXXXX")
xvfb="" wm="" demo="" watchdog=""
cleanup() {
  stop_processes "$watchdog" "$demo" "$wm" "$xvfb"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  show_logs "$work"/xvfb.log "$work"/openbox.log "$work"/run*/demo.log "$work"/run*/debug.txt
  exit 1
}

# wait_for, start_xvfb, start_openbox.
source "$(dirname "$0")/../../scripts/xserver.sh"

# An X server on a display number of its own.
start_xvfb "$work" || fail "Xvfb did not start"
watch_script "$work"
echo "display $DISPLAY"

start_openbox "$work" || fail "openbox did not start"

export SDL_AUDIODRIVER=dummy
demo_env=()
if [ -n "$suppressions" ]; then
  demo_env+=("LSAN_OPTIONS=suppressions=$suppressions:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}")
fi
if [ -n "$keep_loaded" ]; then
  demo_env+=("LD_PRELOAD=$keep_loaded" "ASAN_OPTIONS=verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}")
fi
read -r dot_w dot_h < <(identify -format '%w %h\n' "$dot")

window=""
# Starts the demo in a fresh directory holding only the dot image and waits
# for its window.
start_demo() {
  local dir=$work/$1
  mkdir -p "$dir"
  cp "$dot" "$dir/dotfield-dot.tif"
  (cd "$dir" && exec env "${demo_env[@]}" "$dotfield" >demo.log 2>&1) &
  demo=$!
  wait_for_zorvo_window "$demo" || fail "$1: the demo opened no window"
  xdotool windowfocus --sync "$window" >/dev/null 2>&1 || true
}

# Waits up to 10 s for the demo to end and checks its exit code.
expect_exit_zero() {
  wait_for 100 sh -c "! kill -0 $demo 2>/dev/null" || fail "$1: the demo did not end"
  wait "$demo"
  local status=$?
  demo=""
  [ "$status" -eq 0 ] || fail "$1: exit code $status, expected 0"
  echo "$1: exit code 0"
}

# --- 1. picture, log, Escape
start_demo run1
shot() { import -window "$window" -depth 8 "$work/run1/$1.ppm" 2>>"$work/run1/import.log"; }
# The first frames may not be on the screen yet: wait for a lit picture.
lit() { shot first && [ "$(convert "$work/run1/first.ppm" -format '%[fx:maxima]' info:)" != "0" ]; }
wait_for 100 lit || fail "run1: the window stayed black"
sleep 0.5
shot second || fail "run1: second screenshot failed"
"$check" "$dot_w" "$dot_h" "$work/run1/first.ppm" "$work/run1/second.ppm" || fail "run1: screenshots"

xprop -id "$window" WM_NAME | grep -q '"Dotfield"' || fail "run1: the window is not titled Dotfield"

log=$work/run1/debug.txt
# Each entry ends with its newline and is followed by two spaces and an
# empty extra text, so later lines begin with two spaces.
grep -qx "WindowsDX: Initialization started." "$log" || fail "run1: no start line in debug.txt"
grep -qx "  WindowsDX: Initialization finished OK." "$log" || fail "run1: no ready line in debug.txt"

xdotool key Escape
expect_exit_zero "run1 (Escape)"

# --- 2. the window's close button
start_demo run2
sleep 0.5
xdotool key alt+F4
expect_exit_zero "run2 (close)"

echo "PASS"
