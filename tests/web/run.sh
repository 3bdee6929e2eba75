#!/usr/bin/env bash
# The browser tests: builds the pages (scripts/web.sh build, which installs
# emscripten, chromium and the locked npm packages when missing), then runs
# tests/web/browser_test.mjs in headless Chromium.
#   tests/web/run.sh SHOT_CHECK WORK_DIR
# Exits 77 (skipped) only when emscripten or chromium cannot be installed.
set -euo pipefail
check=${1:?usage: run.sh SHOT_CHECK WORK_DIR}
work=${2:?usage: run.sh SHOT_CHECK WORK_DIR}
cd "$(dirname "$0")/../.."
mkdir -p "$work"

if ! scripts/web.sh build >"$work/build.log" 2>&1; then
  if ! command -v emcc >/dev/null 2>&1 || ! command -v chromium >/dev/null 2>&1; then
    tail -5 "$work/build.log"
    echo "SKIPPED: the browser tests need emscripten and chromium, which could not be installed"
    exit 77
  fi
  cat "$work/build.log"
  echo "the browser build failed" >&2
  exit 1
fi
tail -1 "$work/build.log"

ZORVO_SHOT_CHECK=$check ZORVO_WEB_WORK=$work ZORVO_WEB_PAGES=$(pwd)/build-web \
  exec node --test --test-reporter=tap tests/web/browser_test.mjs
