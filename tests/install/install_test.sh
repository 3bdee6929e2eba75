#!/usr/bin/env bash
# Installs the built library into a temporary prefix, checks that every
# installed header compiles on its own, builds a small application out of tree
# against the install twice (CMake package, pkg-config) and runs both builds
# headless on the sim backend.
#   install_test.sh BUILD_DIR APP_SOURCE_DIR CXX "EXTRA_FLAGS"
set -euo pipefail
build=$1
appsrc=$2
cxx=$3
extra=${4:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log"
for f in lib/libzorvo.a lib/libzorvo_main.a lib/cmake/Zorvo/ZorvoConfig.cmake \
         lib/pkgconfig/zorvo.pc lib/pkgconfig/zorvo_main.pc include/zorvo/display/windx.h \
         include/zorvo/zorvo.h; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done

# Each installed header on its own, from the installed tree only.
status=0
while IFS= read -r header; do
  rel=${header#"$prefix/include/zorvo/"}
  if ! echo "#include \"$rel\"" | "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra \
      -I"$prefix/include/zorvo" $(pkg-config --cflags sdl2) -x c++ - 2>"$tmp/header.log"; then
    echo "installed header does not compile on its own: $rel" >&2
    cat "$tmp/header.log" >&2
    status=1
  fi
done < <(find "$prefix/include/zorvo" -name '*.h' | sort)
[ "$status" -eq 0 ] || exit 1

run() {  # runs an application headless in a fresh working directory
  local app=$1 dir
  shift
  dir=$(mktemp -d -p "$tmp")
  (cd "$dir" && "$app" "$@") >"$dir/out.log" 2>&1 ||
    { cat "$dir/out.log" >&2; echo "$app failed" >&2; return 1; }
  grep -qx ok "$dir/out.log" || { cat "$dir/out.log" >&2; return 1; }
  [ -s "$dir/app.tif" ] || { echo "$app wrote no screenshot" >&2; return 1; }
  [ -s "$dir/debug.txt" ] || { echo "$app wrote no debug log" >&2; return 1; }
}

# 1. The CMake package.
cmake -S "$appsrc" -B "$tmp/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$extra" \
      -DCMAKE_EXE_LINKER_FLAGS="$extra" >"$tmp/configure.log" ||
  { cat "$tmp/configure.log" >&2; exit 1; }
cmake --build "$tmp/cmake-build" >"$tmp/build.log" || { cat "$tmp/build.log" >&2; exit 1; }
run "$tmp/cmake-build/installed_app"
echo "CMake package: built and ran"
if [ -f "$prefix/lib/libzorvo_headless.a" ]; then
  run "$tmp/cmake-build/installed_app_headless" --frames 5 --screenshot headless.tif
  echo "CMake package, headless entry point: built and ran"
fi

# 2. pkg-config, without --static: the library's dependencies are Requires.
# This build includes the header as <zorvo/zorvo.h>.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++20 $extra -DZORVO_APP_NESTED_HEADER "$appsrc/app.cpp" -o "$tmp/pc_app" \
  $(pkg-config --cflags --libs zorvo_main)
run "$tmp/pc_app"
echo "pkg-config: built and ran"

# 3. The headless entry point through pkg-config, and named on its own on
# either side of the library's flags; the title screen sees a key and a pad.
if [ -f "$prefix/lib/libzorvo_headless.a" ]; then
  [ -f "$prefix/lib/pkgconfig/zorvo_headless.pc" ] || { echo "not installed: zorvo_headless.pc" >&2; exit 1; }
  # shellcheck disable=SC2046,SC2086
  {
    "$cxx" -std=c++20 $extra "$appsrc/title_screen.cpp" -o "$tmp/title_pc" \
      $(pkg-config --cflags --libs zorvo_headless)
    "$cxx" -std=c++20 $extra "$appsrc/title_screen.cpp" -o "$tmp/title_after" \
      $(pkg-config --cflags --libs zorvo) -lzorvo_headless
    "$cxx" -std=c++20 $extra "$appsrc/title_screen.cpp" -o "$tmp/title_before" \
      $(pkg-config --cflags zorvo) -L"$prefix/lib" -lzorvo_headless $(pkg-config --libs zorvo)
  }
  for app in title_pc title_after title_before; do
    out=$(cd "$tmp" && "./$app" --frames 20 --key RETURN@3 --pad A@5) ||
      { echo "$out" >&2; echo "$app failed" >&2; exit 1; }
    expected=$'return 3\npad a 5\n5 frames run (the application ended itself)'
    [ "$out" = "$expected" ] || { echo "$app printed:" >&2; echo "$out" >&2; exit 1; }
  done
  echo "pkg-config, headless entry point in any link order: built and ran with a key and a pad"
fi
