#!/usr/bin/env bash
# The C libraries the browser build links: zlib, libspng, libogg, libvorbis,
# opus, flac, mpg123, lame and libsndfile, built with emcc from Debian's
# source packages.
#   scripts/web_libs.sh   builds them once per machine and prints the folder
#                         (include/, lib/, lib/cmake/) on its last line
# The sources come from the deb-src twin of this machine's Debian entry, read
# with apt options of our own so the system's apt setup is untouched. Every
# package is pinned by version and by the SHA-256 of its .dsc (which carries
# the hashes of the tarballs, checked before unpacking). The cache
# is ZORVO_WEB_LIBS_CACHE, or ~/.cache/zorvo-web, one folder per pinned set
# and recipe; a finished folder is reused and never rebuilt.
set -Eeuo pipefail
# A step that fails says which, rather than ending the script without a word.
trap 'echo "web_libs.sh: line $LINENO failed (status $?): $BASH_COMMAND" >&2' ERR
cd "$(dirname "$0")/.."
root=$(pwd)

# name version sha256-of-the-dsc, in build order.
PINNED=(
  "zlib 1:1.2.13.dfsg-1 3fa1e6b2fc525062aa88207dda52fed8e045373c809d362fe8a2bfbf7cf515a8"
  "libspng 0.7.3-3 05f324accbf40d02f4d284047b9fb792e03481ede86c1425af01e4656c475028"
  "libogg 1.3.5-3 dd0bac7c6961f95290250f82940aba93582edc3924372afc8fd310af5db995a0"
  "libvorbis 1.3.7-1 b25d27beb9162607c95cf58aa2b764d110bd1a1568d3926a96c523320b49171f"
  "opus 1.3.1-3 c373ac82a1afb824819618c12e279ee47b6ac2fa18083b9ef2bb9e8e9e588419"
  "flac 1.4.2+ds-2 2f855e77c68e3e9818b47553bb4f33918fb558fe9cf58b30a089a99f811d3beb"
  "mpg123 1.31.2-1+deb12u1 a67b2daf33ecf2d2a720e0cd721ac44828f1edee644abac34d8022819abbbb1a"
  "lame 3.100-6 6a402771625fa80785a2b904697ba9c7e74a1ee4fa536354e9e88f08e2a4073b"
  "libsndfile 1.2.0-1+deb12u1 74686b038b925f4b238d0a37e36671e5b924fe1678083037494923140403fa8e"
)

base=${ZORVO_WEB_LIBS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zorvo-web}
# The key: the pinned set, this script (the recipe) and the compiler.
# The compiler's first line of --version, read whole (a reader that stops
# early could leave emcc writing into a closed pipe, failing the key under
# pipefail); asked again when it comes back empty (another emcc holding its
# cache at that moment).
compiler=""
for _ in 1 2 3; do
  compiler=$(emcc --version 2>/dev/null | sed -n 1p) || compiler=""
  [ -n "$compiler" ] && break
  sleep 1
done
if [ -z "$compiler" ]; then
  echo "web_libs.sh: emcc --version said nothing; is emscripten installed?" >&2
  exit 1
fi
key=$( (printf '%s\n' "${PINNED[@]}"; cat "$root/scripts/web_libs.sh"; echo "$compiler") |
  sha256sum | cut -c1-16)
prefix=$base/libs-$key

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$base"
# One build per machine at a time; a second caller waits, then reuses it.
exec 9>"$base/.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

# shellcheck source=scripts/jobs.sh
source "$root/scripts/jobs.sh"
[ -z "${ZORVO_JOBS:-}" ] && [ "$jobs" -gt 4 ] && jobs=4
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

work=$(mktemp -d "$base/build.XXXXXX")
trap 'rm -rf "$work"; [ -f "$prefix/.complete" ] || rm -rf "$prefix"' EXIT
# Installed straight into the cache folder (the CMake and pkg-config files
# name it); .complete marks a finished one.
stage=$prefix
rm -rf "$stage"
mkdir -p "$stage" "$work/apt/sources" "$work/apt/lists/partial" \
  "$work/apt/cache/archives/partial" "$work/src"

# The machine's Debian entries again as deb-src (deb822 and one-line forms).
found=0
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  grep -q 'debian' "$f" || continue
  sed 's/^Types:.*$/Types: deb-src/' "$f" >"$work/apt/sources/$(basename "$f")"
  found=1
done
if [ -f /etc/apt/sources.list ] && grep -q '^deb .*debian' /etc/apt/sources.list; then
  grep '^deb .*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
    >"$work/apt/sources/debian-src.list"
  found=1
fi
if [ "$found" = 0 ]; then
  echo "web_libs.sh: no Debian entry in /etc/apt to take the source packages from" >&2
  exit 1
fi
apt_opts=(-o "Dir::Etc::SourceParts=$work/apt/sources" -o Dir::Etc::SourceList=/dev/null
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
  -o APT::Sandbox::User=root -qq)
echo "web_libs.sh: fetching the source packages into $work" >&2
apt-get "${apt_opts[@]}" update >&2

cd "$work/src"
for entry in "${PINNED[@]}"; do
  read -r name version sum <<<"$entry"
  # Some mirrors leave out the upstream author's signature of a tarball
  # (NAME.orig.tar.*.asc), which makes apt's download fail after it has
  # fetched the rest; what is missing is checked below.
  apt-get "${apt_opts[@]}" source --download-only "$name=$version" >&2 ||
    echo "web_libs.sh: apt did not fetch every file of $name; checking what it has" >&2
  dsc=${name}_${version#*:}.dsc
  if [ ! -f "$dsc" ] || ! echo "$sum  $dsc" | sha256sum -c --quiet - >&2; then
    echo "web_libs.sh: $dsc is missing or does not have its pinned hash" >&2
    exit 1
  fi
  # Every file the .dsc lists, against its SHA-256 there; only an upstream
  # signature may be missing (it signs a tarball whose hash is checked here).
  while read -r fsum _ file; do
    if [ ! -f "$file" ]; then
      case $file in
        *.asc) continue ;;
        *) echo "web_libs.sh: $file of $name was not fetched" >&2; exit 1 ;;
      esac
    fi
    if ! echo "$fsum  $file" | sha256sum -c --quiet - >&2; then
      echo "web_libs.sh: $file does not have the hash its .dsc gives" >&2
      exit 1
    fi
  done < <(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on' "$dsc")
  # apt checked the files against the archive's signed index, and the loop
  # above against the pinned .dsc; dpkg-source's own check would need a
  # Debian keyring and every upstream signature.
  dpkg-source --no-check -x "$dsc" "$name" >"$work/$name.unpack.log" 2>&1 ||
    { cat "$work/$name.unpack.log" >&2; exit 1; }
done

# The autotools builds (their CMake builds measure type sizes wrongly under
# emcmake); pkg-config sees only what is built here.
export PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig
# Debian's patches may be newer than the generated makefiles; they are kept.
keep=(ACLOCAL=: AUTOMAKE=: AUTOCONF=: AUTOHEADER=:)
configure_lib() {
  local name=$1
  shift
  echo "web_libs.sh: building $name" >&2
  (cd "$work/src/$name" &&
    emconfigure ./configure --host=wasm32-unknown-none --prefix="$stage" \
      --disable-shared --enable-static --disable-dependency-tracking CFLAGS="-O2" CPPFLAGS="-I$stage/include" \
      LDFLAGS="-L$stage/lib" "$@" &&
    emmake make -j "$jobs" "${keep[@]}" && emmake make install "${keep[@]}") >"$work/$name.log" 2>&1 ||
    { tail -40 "$work/$name.log" >&2; exit 1; }
}

# zlib's Debian source leaves out the files its CMake build names; its own
# configure script builds the static library.
echo "web_libs.sh: building zlib" >&2
(cd "$work/src/zlib" && emconfigure ./configure --static --prefix="$stage" &&
  emmake make -j "$jobs" libz.a && emmake make install) >"$work/zlib.log" 2>&1 ||
  { tail -40 "$work/zlib.log" >&2; exit 1; }
# libspng is one C file; its CMake build insists on a shared library.
echo "web_libs.sh: building libspng" >&2
(cd "$work/src/libspng" && emcc -O2 -DSPNG_STATIC -I"$stage/include" -c spng/spng.c -o spng.o &&
  emar rcs "$stage/lib/libspng.a" spng.o && cp spng/spng.h "$stage/include/") >"$work/libspng.log" 2>&1 ||
  { cat "$work/libspng.log" >&2; exit 1; }

configure_lib libogg
configure_lib libvorbis --disable-docs --disable-examples --disable-oggtest
configure_lib opus --disable-doc --disable-extra-programs
configure_lib flac --disable-programs --disable-examples --disable-cpplibs --disable-doxygen-docs \
  --disable-xmms-plugin --disable-stack-smash-protection --disable-oggtest
# MPEG audio: mpg123 decodes (plain C, floating point), lame encodes; the
# native libsndfile reads MP3 through them, and its MPEG support needs both.
configure_lib mpg123 --with-cpu=generic_fpu --disable-components --enable-libmpg123 \
  --disable-modules --disable-network --disable-ipv6 --disable-largefile
configure_lib lame --disable-frontend --disable-decoder --disable-analyzer-hooks --disable-gtktest \
  --disable-cpml
# libsndfile's source package has no configure script: its CMake build, with
# the type sizes of wasm32 given (CMake's own check reads them wrongly there).
echo "web_libs.sh: building libsndfile" >&2
(emcmake cmake -S "$work/src/libsndfile" -B "$work/build/libsndfile" -Wno-dev \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_FIND_ROOT_PATH="$stage" \
  -DCMAKE_PREFIX_PATH="$stage" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
  -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON \
  -DENABLE_CPACK=OFF -DBUILD_REGTEST=OFF -DINSTALL_MANPAGES=OFF -DENABLE_PACKAGE_CONFIG=ON \
  -DHAVE_SIZEOF_INT64_T=TRUE -DSIZEOF_INT64_T=8 -DHAVE_SIZEOF_LONG=TRUE -DSIZEOF_LONG=4 \
  -DHAVE_SIZEOF_LONG_LONG=TRUE -DSIZEOF_LONG_LONG=8 -DHAVE_SIZEOF_SSIZE_T=TRUE -DSIZEOF_SSIZE_T=4 \
  -DHAVE_SIZEOF_WCHAR_T=TRUE -DSIZEOF_WCHAR_T=4 -DHAVE_SIZEOF_VOIDP=TRUE -DSIZEOF_VOIDP=4 \
  -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8 &&
  cmake --build "$work/build/libsndfile" -j "$jobs" &&
  cmake --install "$work/build/libsndfile") >"$work/libsndfile.log" 2>&1 ||
  { tail -40 "$work/libsndfile.log" >&2; exit 1; }
if ! grep -q '^#define HAVE_EXTERNAL_XIPH_LIBS 1' "$work/build/libsndfile/src/config.h"; then
  echo "web_libs.sh: libsndfile was configured without FLAC, Ogg, Vorbis and Opus" >&2
  exit 1
fi
if ! grep -q '^#define HAVE_MPEG 1' "$work/build/libsndfile/src/config.h"; then
  echo "web_libs.sh: libsndfile was configured without MPEG (mpg123 and lame)" >&2
  exit 1
fi

for lib in z spng ogg vorbis opus FLAC mpg123 mp3lame sndfile; do
  if [ ! -f "$stage/lib/lib$lib.a" ]; then
    echo "web_libs.sh: lib$lib.a was not built" >&2
    exit 1
  fi
done
printf '%s\n' "${PINNED[@]}" >"$stage/VERSIONS"
touch "$stage/.complete"
echo "$prefix"
