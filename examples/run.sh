#!/usr/bin/env bash
# Builds one example and runs it from its folder in the build tree (where the
# sound example finds tone.wav and coin chase its coin.png and coin.wav).
#   examples/run.sh NAME                    in a window (needs a display)
#   examples/run.sh NAME --headless [ARGS]  on the sim backend; ARGS as in
#                                           examples/headless_main.cpp, e.g.
#                                           --frames 60 --screenshot shot.tif
# The build tree is build/ (ZORVO_BUILD_DIR names another); ZORVO_JOBS limits
# the build jobs.
# NAME is one of: sprites input_echo sound rotate coin_chase, or dotfield for
# the demo (headless only here; scripts/demo.sh runs it in a window).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/jobs.sh
name=${1:?usage: examples/run.sh NAME [--headless ARGS...]}
shift
build=${ZORVO_BUILD_DIR:-build}
target=example_$name
folder=$build/examples
program=$target
if [ "$name" = dotfield ]; then
  [ "${1:-}" = "--headless" ] || { echo "dotfield: use scripts/demo.sh for a window" >&2; exit 1; }
  target=dotfield_headless
  folder=$build/app  # beside dotfield-dot.tif
  program=../examples/$target
  shift
elif [ "${1:-}" = "--headless" ]; then
  target=${target}_headless
  program=$target
  shift
fi

scripts/deps.sh
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target "$target" example_tone example_coin_assets
cd "$folder"
exec "./$program" "$@"
