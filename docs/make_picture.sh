#!/usr/bin/env bash
# Makes the README's picture of Dotfield with the project itself: the demo runs
# headless on the sim backend for some frames, the back buffer is saved with
# SaveScreenshot as a 24-bit TIFF, and ImageMagick converts it to PNG.
#   docs/make_picture.sh [frames]   (default 40: the camera has turned 39 degrees)
# Builds in build/ (ZORVO_BUILD_DIR names another build tree).
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-40}
shot=$PWD/${ZORVO_BUILD_DIR:-build}/dotfield-frame.tif
examples/run.sh dotfield --headless --frames "$frames" --screenshot "$shot"
convert "$shot" -strip docs/dotfield.png
echo "Wrote docs/dotfield.png from $shot"
