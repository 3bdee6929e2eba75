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

# Starts Xvfb (1280 x 720, 24 bits) on a display number of its own: Xvfb
# picks a free one and writes it to the file descriptor given with
# -displayfd. Sets `xvfb` to its process id and exports DISPLAY; logs and
# the display file go to directory $1. Fails if the server does not start.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
  xvfb=$!
  wait_for 100 test -s "$1/display" || return 1
  DISPLAY=":$(head -n 1 "$1/display")"
  export DISPLAY
}

# Starts openbox on $DISPLAY and waits until it manages the screen. Sets `wm`
# to its process id; its log goes to directory $1.
start_openbox() {
  openbox --sm-disable >"$1/openbox.log" 2>&1 &
  wm=$!
  wait_for 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
}
