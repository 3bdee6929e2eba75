#!/usr/bin/env bash
# Runs one example on the headless entry point for a few frames in a fresh
# working directory (with the example data beside it) and checks that it ran
# clean (exit 0: no message box, no failed start-up) and saved a screenshot
# that is not all black.
#   run_headless.sh PROGRAM DATA_DIR [ARGS...]
set -euo pipefail
program=$1
data=$2
shift 2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$data"/*.wav "$data"/*.png "$dir"/ 2>/dev/null || true
cd "$dir"
"$program" --frames 5 --screenshot shot.tif "$@"
[ -s shot.tif ] || { echo "no screenshot" >&2; exit 1; }
max=$(identify -format '%[max]' shot.tif)
echo "brightest sample in the screenshot: $max"
[ "${max%.*}" -gt 0 ] || { echo "the screenshot is black" >&2; exit 1; }
