#!/usr/bin/env bash
# Installs the Debian packages that building and testing Zorvo need, when any
# is missing. Used by scripts/test.sh, scripts/demo.sh and .ci/run.
#   scripts/deps.sh [PACKAGE...]   packages named are installed instead of
#                                  the list (scripts/web.sh names its own)
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core
  xvfb openbox xdotool x11-apps x11-utils x11-xserver-utils imagemagick
  libtiff-tools libtiff-dev sox libsox-fmt-mp3 zlib1g-dev
  clang libclang-rt-14-dev valgrind
  libpixman-1-dev liballegro4-dev libsdl2-gfx-dev libsdl2-mixer-dev libx11-dev libxext-dev
  doxygen
  libspng-dev libsndfile1-dev libmp3lame-dev  # sndfile.pc names -lmp3lame for static links
)
if [ $# -gt 0 ]; then
  PACKAGES=("$@")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "Not root and no sudo: please install ${missing[*]} yourself." >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
# Another install running at the same time (a second script, a parallel build)
# holds the dpkg lock: wait for it instead of failing.
lock=(-o DPkg::Lock::Timeout=600)
$SUDO apt-get "${lock[@]}" update -qq
$SUDO apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
