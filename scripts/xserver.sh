# Shell functions for scripts that run a program on a private X server
# (sourced, not run): polling, Xvfb on a free display, openbox.

# Polls `command...` every 0.1 s for up to `tenths` tries.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Starts Xvfb (1280 x 720 unless $2 names another WIDTHxHEIGHT, 24 bits) on
# a display number of its own: Xvfb
# picks a free one and writes it, newline-terminated, to the file descriptor
# given with -displayfd. Sets `xvfb` to its process id and exports DISPLAY;
# logs and the display file go to directory $1. Returns once the server takes
# clients (the number is written a little before that); fails if it does not.
# -noreset: without it the server resets whenever its last client leaves, and
# a client connecting meanwhile (the window manager just after a probe) can be
# turned away.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "${2:-1280x720}x24" -nolisten tcp -noreset 3>"$1/display" >"$1/xvfb.log" 2>&1 &
  xvfb=$!
  wait_for 100 grep -q '^[0-9][0-9]*$' "$1/display" || return 1
  DISPLAY=":$(head -n 1 "$1/display")"
  export DISPLAY
  wait_for 100 sh -c 'xprop -root >/dev/null 2>&1'
}

# Starts openbox on $DISPLAY and waits until it manages the screen, that is
# owns the root's supporting-WM window. One that exits before that (it could
# not open the display) is started again, up to three times; one that is
# still running is given the whole wait. Sets `wm` to its process id; its log
# goes to directory $1.
start_openbox() {
  local attempt
  _wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
  _wm_up_or_gone() { _wm_up || ! kill -0 "$wm" 2>/dev/null; }
  for attempt in 1 2 3; do
    openbox --sm-disable >>"$1/openbox.log" 2>&1 &
    wm=$!
    wait_for 100 _wm_up_or_gone
    _wm_up && return 0
    kill -0 "$wm" 2>/dev/null && return 1
    echo "openbox exited before it was up (attempt $attempt)" >>"$1/openbox.log"
    wm=""
  done
  return 1
}

# Should the calling script be killed outright (a test timeout), the X server
# goes too, and with it whatever runs on it; directory $1 is removed. Sets
# `watchdog` to the watcher's process id. Call after start_xvfb.
watch_script() {
  local script=$$ dir=$1
  (
    while kill -0 "$script" 2>/dev/null; do sleep 1; done
    [ "$(cat "/proc/$xvfb/comm" 2>/dev/null)" = Xvfb ] && kill "$xvfb"
    sleep 1
    rm -rf "$dir"
  ) >/dev/null 2>&1 &
  watchdog=$!
}

# Waits up to 20 s for a visible window of class Zorvo while process $1
# runs; sets `window` to its id and fails when none came.
wait_for_zorvo_window() {
  local pid=$1
  _zorvo_window() {
    window=$(xdotool search --onlyvisible --class Zorvo 2>/dev/null | head -n 1)
    [ -n "$window" ] || ! kill -0 "$pid" 2>/dev/null
  }
  window=""
  wait_for 200 _zorvo_window
  [ -n "$window" ]
}

# Ends the processes whose ids are given, in that order (empty ones are
# skipped), and waits for the script's children: for an EXIT trap.
stop_processes() {
  local p
  for p in "$@"; do
    [ -n "$p" ] && kill "$p" 2>/dev/null
  done
  wait 2>/dev/null
}

# Prints each of the files given that exists, after a line naming it.
show_logs() {
  local f
  for f in "$@"; do
    [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
  done
  return 0
}
