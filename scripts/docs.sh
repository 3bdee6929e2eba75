#!/usr/bin/env bash
# Builds the API documentation (Doxygen, HTML) from the public headers into
# build/docs/html/index.html. Fails on any Doxygen warning.
#   scripts/docs.sh   (ZORVO_BUILD_DIR names another build tree than build/)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/jobs.sh
build=${ZORVO_BUILD_DIR:-build}
scripts/deps.sh
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target docs
echo "API documentation: $build/docs/html/index.html"
