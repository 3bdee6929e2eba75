#!/usr/bin/env bash
# Installs what is missing, builds Dotfield and runs it in a window on your
# display. Escape or closing the window ends it.
#
# With no display to show a window on, it says so and runs the demo under
# Xvfb for a few seconds instead, saves a screenshot (PNG) next to the build,
# ends the demo and prints where the picture is. With no audio device, it says
# so and runs the demo with SDL's dummy audio driver, so that SDL does not try
# each real driver in turn (the library would play silently without a device
# anyway; the demo plays no sound then).
#   scripts/demo.sh [seconds]   (seconds: how long to run headless; default 4)
# Builds in $ZORVO_BUILD_DIR (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/jobs.sh
root=$PWD
seconds=${1:-4}
case "$seconds" in '' | *[!0-9.]*)
  echo "usage: $0 [seconds]" >&2
  exit 2
  ;;
esac
build=${ZORVO_BUILD_DIR:-build}

scripts/deps.sh
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target dotfield dotfield_audio_probe
build=$(cd "$build" && pwd)
appdir=$build/app

xvfb="" demo="" work=""
cleanup() {
  [ -n "$demo" ] && kill "$demo" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
  [ -n "$work" ] && rm -rf "$work"
}
trap cleanup EXIT

headless=0
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  :
elif [ -z "${DISPLAY:-}" ] && [ -n "${WAYLAND_DISPLAY:-}" ]; then
  :
else
  headless=1
  if [ -n "${DISPLAY:-}" ]; then
    echo "The display $DISPLAY cannot be reached: running Dotfield under Xvfb for ${seconds}s instead."
  else
    echo "No display found (DISPLAY is not set): running Dotfield under Xvfb for ${seconds}s instead."
  fi
  # Xvfb on a display number of its own; its log and display file in $work.
  work=$(mktemp -d)
  . "$root/scripts/xserver.sh"
  if ! start_xvfb "$work"; then
    echo "Xvfb did not start." >&2
    exit 1
  fi
fi

if [ -z "${SDL_AUDIODRIVER:-}" ] && ! "$appdir/dotfield_audio_probe" >/dev/null 2>&1; then
  echo "No audio device found: running with SDL's dummy audio driver (the demo plays no sound)."
  export SDL_AUDIODRIVER=dummy
fi

# The demo reads dotfield-dot.tif from the directory it runs in.
cd "$appdir"
if [ "$headless" -eq 0 ]; then
  trap - EXIT
  exec ./dotfield
fi

./dotfield &
demo=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --class Zorvo 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$demo" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "The demo did not open its window." >&2
  wait "$demo" || true
  demo=""
  exit 1
fi
sleep "$seconds"
shot=$build/dotfield-screenshot.png
import -window "$window" "$shot"
# Escape ends the demo.
xdotool windowfocus --sync "$window" >/dev/null 2>&1 || true
xdotool key Escape
status=0
for _ in $(seq 50); do
  kill -0 "$demo" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$demo" 2>/dev/null; then
  echo "The demo did not end on Escape; stopping it." >&2
  kill "$demo"
  wait "$demo" || true
  status=1
else
  wait "$demo" || status=$?
fi
demo=""
echo "Dotfield ran for ${seconds}s and ended with exit code $status."
echo "Screenshot: $shot"
exit "$status"
