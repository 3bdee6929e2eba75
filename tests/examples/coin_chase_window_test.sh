#!/usr/bin/env bash
# Coin Chase played in a real window (sdl backend, Xvfb with openbox) with
# xdotool while it records itself (ZORVO_RECORD), then replayed on sim:
#  - hold Right until the title shows a catch, pause with Space and take a
#    screenshot of the window, resume, hold Down until the picture changes,
#    pause again and take a second screenshot, then Escape;
#  - the replay (CHECK, coin_chase_replay_check) must draw the paused frames
#    exactly as the screenshots show them, end with the window's last title
#    and play as many chimes as the window's sound output (SDL's disk
#    driver) holds.
#   coin_chase_window_test.sh COIN_CHASE DATA_DIR CHECK
set -uo pipefail

game=$1
data=$2
check=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/coin-chase-window.XXXXXX")
xvfb="" wm="" pid="" watchdog=""
cleanup() {
  stop_processes "$watchdog" "$pid" "$wm" "$xvfb"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  show_logs "$work"/xvfb.log "$work"/openbox.log "$work"/game.log "$work"/debug.txt
  exit 1
}

source "$(dirname "$0")/../../scripts/xserver.sh"
start_xvfb "$work" || fail "Xvfb did not start"
watch_script "$work"
start_openbox "$work" || fail "openbox did not start"

cp "$data/coin.png" "$data/coin.wav" "$work/"
cd "$work"
# Scale 1: the window shows the back buffer pixel for pixel. (In a sanitized
# build the system libraries' leaks at exit are not this test's business.)
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=sound.raw ZORVO_SCALE=1 ZORVO_RECORD=run.zrec \
  "$game" >game.log 2>&1 &
pid=$!
wait_for_zorvo_window "$pid" || fail "the game opened no window"
xdotool windowfocus --sync "$window" >/dev/null 2>&1 || true

title() { xprop -id "$window" WM_NAME 2>/dev/null | sed -n 's/.*= "\(.*\)"$/\1/p'; }
shot() { import -window "$window" -depth 8 "PNG24:$1" 2>>import.log; }
# The pause box's middle is white in screenshot $1.
paused_in() { [ "$(convert "$1" -format '%[fx:int(255*p{159,109}.r)] %[fx:int(255*p{159,109}.b)]' info:)" = "255 255" ]; }
shows_pause() { shot "$1" && paused_in "$1"; }
shows_play() { shot probe.png && ! paused_in probe.png; }
moved_from() { shot probe.png && [ "$(compare -metric AE "$1" probe.png null: 2>&1)" != "0" ]; }

wait_for 100 sh -c "xprop -id $window WM_NAME | grep -q 'score 0'" || fail "no score in the title"
xdotool keydown Right
wait_for 150 sh -c "xprop -id $window WM_NAME | grep -q 'score [1-9]'" || fail "no catch while holding Right"
xdotool keyup Right

xdotool key space
wait_for 100 shows_pause shot1.png || fail "the first pause was not shown"
xdotool key space
wait_for 100 shows_play || fail "the game did not resume"
shot before-down.png
xdotool keydown Down
wait_for 100 moved_from before-down.png || fail "the player did not move down"
xdotool keyup Down
xdotool key space
wait_for 100 shows_pause shot2.png || fail "the second pause was not shown"

last_title=$(title)
echo "window title: $last_title"
xdotool key Escape
wait_for 100 sh -c "! kill -0 $pid 2>/dev/null" || fail "the game did not end on Escape"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit code $status"
[ -s run.zrec ] || fail "no recording"
echo "recording: $(wc -l <run.zrec) lines, $(grep -c '^clock' run.zrec) clock readings"

"$check" run.zrec "$last_title" sound.raw shot1.png shot2.png || fail "the replay differs from the window"
echo "PASS"
