#!/usr/bin/env bash
# The browser tests: builds the pages (scripts/web.sh build, which installs
# emscripten, chromium and the locked npm packages when missing), then runs
# tests/web/browser_test.mjs in headless Chromium.
#   tests/web/run.sh SHOT_CHECK WORK_DIR SAME_FILES_DIGEST
# Exits 77 (skipped) only when emscripten or chromium cannot be installed.
set -euo pipefail
check=${1:?usage: run.sh SHOT_CHECK WORK_DIR SAME_FILES_DIGEST}
work=${2:?usage: run.sh SHOT_CHECK WORK_DIR SAME_FILES_DIGEST}
digest=${3:?usage: run.sh SHOT_CHECK WORK_DIR SAME_FILES_DIGEST}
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

# A game outside the tree, built with emcmake against the installed browser
# package, configured exactly as the README's recipe says; its page lands in build-web/outside/ for the browser test.
prefix=$work/prefix
rm -rf "$prefix" "$work/outside"
if ! { scripts/web.sh install "$prefix" &&
       NODE_PATH=/usr/share/nodejs emcmake cmake -S tests/web/outside_game -B "$work/outside" \
         -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
         -DZORVO_WEB_PAGES="$(pwd)/build-web/outside" &&
       NODE_PATH=/usr/share/nodejs cmake --build "$work/outside"; } >"$work/outside.log" 2>&1; then
  cat "$work/outside.log"
  echo "the game outside the tree did not build against the installed browser package" >&2
  exit 1
fi

ZORVO_SHOT_CHECK=$check ZORVO_SAME_FILES_DIGEST=$digest ZORVO_WEB_WORK=$work ZORVO_WEB_PAGES=$(pwd)/build-web \
  exec node --test --test-reporter=tap tests/web/browser_test.mjs
