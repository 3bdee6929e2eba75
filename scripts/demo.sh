#!/usr/bin/env bash
# Installs what is missing, builds Dotfield and runs it in a window.
#
# With no display (no DISPLAY), it runs the demo under Xvfb for a few seconds
# instead, saves a screenshot as build/dotfield-screenshot.png, closes the demo
# and prints where the picture is. With no audio device, it runs the demo with
# SDL's dummy audio driver (the demo plays no sound).
#   scripts/demo.sh [seconds]   (seconds: how long to run headless; default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-4}

scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target dotfield dotfield_audio_probe
appdir=$root/build/app

headless=0
if [ -z "${DISPLAY:-}" ]; then
  headless=1
  echo "No display found (DISPLAY is not set): running Dotfield under Xvfb for ${seconds}s."
  n=99
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi

if [ -z "${SDL_AUDIODRIVER:-}" ] && ! "$appdir/dotfield_audio_probe" 2>/dev/null; then
  echo "No audio device found: running with SDL's dummy audio driver (the demo plays no sound)."
  export SDL_AUDIODRIVER=dummy
fi

cd "$appdir"
if [ "$headless" -eq 0 ]; then
  exec ./dotfield
fi

./dotfield &
demo=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --class Zorvo 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 $demo 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "The demo did not open its window." >&2
  wait $demo || true
  exit 1
fi
sleep "$seconds"
shot=$root/build/dotfield-screenshot.png
import -window "$window" "$shot"
# Escape ends the demo.
xdotool windowfocus --sync "$window" >/dev/null 2>&1 || true
xdotool key --window "$window" Escape
status=0
for _ in $(seq 50); do kill -0 $demo 2>/dev/null || break; sleep 0.1; done
if kill -0 $demo 2>/dev/null; then
  kill $demo
  status=1
fi
wait $demo || status=$?
echo "Dotfield ran for ${seconds}s and ended with exit code $status."
echo "Screenshot: $shot"
exit $status
