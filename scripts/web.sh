#!/usr/bin/env bash
# The browser build of Dotfield and the examples.
#   scripts/web.sh build   installs what is missing (Debian emscripten,
#                          chromium, fonts-dejavu-core; the npm packages of
#                          platform/web/ and tests/web/, exactly as locked),
#                          then writes one page per program under build-web/:
#                          build-web/dotfield/index.html, build-web/NAME/ for
#                          each example, build-web/index.html listing them
#   scripts/web.sh install PREFIX
#                          builds as above, then installs the browser build of
#                          the library into PREFIX: headers, libraries, the
#                          decoders built for the browser, the CMake package
#                          with zorvo_web_page(), its page templates, font and
#                          resampler (a game's project: emcmake cmake
#                          -DCMAKE_PREFIX_PATH=PREFIX, then find_package(Zorvo
#                          CONFIG REQUIRED CMAKE_FIND_ROOT_PATH_BOTH), see README)
#   scripts/web.sh serve   serves build-web/ on 127.0.0.1, port 8080 unless
#                          ZORVO_WEB_PORT names another, and prints the address;
#                          the pages are cross-origin isolated (the headers
#                          Cross-Origin-Opener-Policy and -Embedder-Policy)
# The CMake tree of the build is build-web/cmake/; the native build in build/
# is not touched. The decoders (zlib, libspng, libsndfile and its codecs) are
# built for the browser once per machine by scripts/web_libs.sh, into a cache
# outside the tree.
set -Eeuo pipefail
# A step that fails says which, rather than ending the script without a word.
trap 'echo "web.sh: line $LINENO failed (status $?): $BASH_COMMAND" >&2' ERR
caller_dir=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
out=$root/build-web

install_packages() {
  local wanted=(emscripten chromium fonts-dejavu-core g++ pkg-config libspng-dev dpkg-dev make)
  # node and npm may come from elsewhere than Debian; only missing ones are
  # installed from it.
  command -v node >/dev/null 2>&1 || wanted+=(nodejs)
  command -v npm >/dev/null 2>&1 || wanted+=(npm)
  command -v python3 >/dev/null 2>&1 || wanted+=(python3)
  scripts/deps.sh "${wanted[@]}"
}

# npm ci of a folder's package.json and package-lock.json into `dest`: the
# locked versions only, with no install scripts run.
install_npm() {
  local from=$1 dest=$2
  mkdir -p "$dest"
  if [ -f "$dest/node_modules/.package-lock.json" ] &&
     cmp -s "$from/package-lock.json" "$dest/node_modules/.zorvo-lock"; then
    return 0  # installed from this lockfile already
  fi
  if [ "$(cd "$from" && pwd)" != "$(cd "$dest" && pwd)" ]; then
    cp "$from/package.json" "$from/package-lock.json" "$dest/"
  fi
  (cd "$dest" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  cp "$from/package-lock.json" "$dest/node_modules/.zorvo-lock"
}

build() {
  install_packages
  install_npm platform/web "$out/npm"
  install_npm tests/web tests/web
  # Emscripten's linker needs Debian's acorn, which node finds only here.
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  # shellcheck source=scripts/jobs.sh
  source scripts/jobs.sh
  # Other builds share the machine: at most 4 jobs unless ZORVO_JOBS says.
  [ -z "${ZORVO_JOBS:-}" ] && [ "$jobs" -gt 4 ] && jobs=4
  # The coin-chase example's generator writes its PNG with libspng, which the
  # browser compiler does not have: it is built for this machine.
  mkdir -p "$out/tools"
  if [ ! -x "$out/tools/make_coin_assets" ] ||
     [ examples/make_coin_assets.cpp -nt "$out/tools/make_coin_assets" ] ||
     [ examples/wav_file.h -nt "$out/tools/make_coin_assets" ]; then
    # shellcheck disable=SC2046
    c++ -O2 -std=c++20 -I. examples/make_coin_assets.cpp $(pkg-config --cflags --libs spng) -lm \
      -o "$out/tools/make_coin_assets"
  fi
  local libs
  libs=$(scripts/web_libs.sh | tail -1)
  # The generators of the dot image and the tone run under the machine's node.
  emcmake cmake -S . -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release -DZORVO_WEB_LIBS="$libs" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" \
    -DZORVO_WEB_PAGES="$out" -DZORVO_WEB_COIN_ASSETS="$out/tools/make_coin_assets" \
    -DZORVO_WEB_RESAMPLER="$out/npm/node_modules/@alexanderolsen/libsamplerate-js/dist/libsamplerate.js" \
    >/dev/null
  cmake --build "$out/cmake" -j "$jobs"
  echo "Pages in $out: $(cd "$out" && ls -d */index.html | sed 's,/index.html,,' | tr '\n' ' ')"
}

install_prefix() {
  local prefix=${1:?usage: scripts/web.sh install PREFIX}
  prefix=$(cd "$caller_dir" && realpath -m "$prefix")
  build
  cmake --install "$out/cmake" --prefix "$prefix" >/dev/null
  echo "Browser build of Zorvo installed in $prefix"
}

serve() {
  local port=${ZORVO_WEB_PORT:-8080}
  case $port in
    '' | *[!0-9]* | 0*) port=invalid ;;
  esac
  if [ "$port" = invalid ] || [ "${#port}" -gt 5 ] || [ "$port" -gt 65535 ]; then
    echo "ZORVO_WEB_PORT must be a port number from 1 to 65535, not '${ZORVO_WEB_PORT}'" >&2
    exit 2
  fi
  if [ ! -f "$out/dotfield/index.html" ]; then
    echo "No pages yet: run scripts/web.sh build first." >&2
    exit 1
  fi
  echo "Dotfield: http://127.0.0.1:$port/dotfield/"
  echo "All pages: http://127.0.0.1:$port/"
  # Served cross-origin isolated, so that the sound output can share memory
  # with the audio thread.
  exec python3 - "$port" "$out" <<'EOF'
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()


handler = functools.partial(Handler, directory=sys.argv[2])
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), handler).serve_forever()
EOF
}

case "${1:-}" in
  build) build ;;
  install) install_prefix "${2:-}" ;;
  serve) serve ;;
  *)
    echo "usage: scripts/web.sh build|install PREFIX|serve" >&2
    exit 2
    ;;
esac
