#!/usr/bin/env bash
# Builds one example and runs it from its folder in the build tree (where the
# sound example finds tone.wav).
#   examples/run.sh NAME                    in a window (needs a display)
#   examples/run.sh NAME --headless [ARGS]  on the sim backend; ARGS as in
#                                           examples/headless_main.cpp, e.g.
#                                           --frames 60 --screenshot shot.tif
# NAME is one of: sprites input_echo sound rotate
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: examples/run.sh NAME [--headless ARGS...]}
shift
target=example_$name
if [ "${1:-}" = "--headless" ]; then
  target=${target}_headless
  shift
fi

scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target "$target" example_tone
cd build/examples
exec "./$target" "$@"
