#!/usr/bin/env bash
# Builds the static WebAssembly libraries the browser reader links (SDL2,
# libxmp, and zlib and libpng for the screenshot writer) from Debian's
# source packages, into one prefix, and prints that prefix.
#
#   tools/web/build_libs.sh [CACHE_ROOT]      (default ~/.cache/velmorax)
#
# The prefix is CACHE_ROOT/web-libs/VERSION/, VERSION naming the compiler
# and this recipe; a finished prefix is reused as it is. Sources come from
# CACHE_ROOT/sources through tools/deps/debian_source.sh and are copied
# before building, since other builds share that folder.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$HOME/.cache/velmorax}
jobs=${JOBS:-$(nproc)}
# Raise the recipe number whenever a package, pin or flag below changes.
recipe=1
# SDL2 and libxmp as bookworm serves them; zlib and libpng pinned to the
# versions whose sources stay served after their security updates.
packages=(libsdl2 libxmp "zlib=1:1.2.13.dfsg-1" "libpng1.6=1.6.39-2+deb12u5")

for tool in emcc emcmake emconfigure cmake make; do
  command -v "$tool" >/dev/null || { echo "build_libs.sh: $tool is missing (Debian package emscripten, cmake)" >&2; exit 1; }
done
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # emcc's optimizer needs acorn from there

emversion=$(emcc --version | sed -n '1s/.* \([0-9][0-9.]*\) .*/\1/p')
prefix=$root/web-libs/emscripten-$emversion-r$recipe
if [[ -f $prefix/.complete ]]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$root/web-libs"
exec 7>"$root/web-libs/.lock"
flock 7
[[ -f $prefix/.complete ]] && { echo "$prefix"; exit 0; }

declare -A source
for wanted in "${packages[@]}"; do
  source[${wanted%%=*}]=$("$here/../deps/debian_source.sh" "$wanted" "$root/sources") || {
    echo "build_libs.sh: no source for $wanted; pin a version that 'apt-cache showsrc ${wanted%%=*}' lists and raise the recipe" >&2
    exit 1
  }
done

rm -rf "$prefix"
work=$(mktemp -d "$root/web-libs/.build-XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/build.log
step() {
  local name=$1
  shift
  echo "build_libs.sh: $name" >&2
  if ! "$@" >>"$log" 2>&1; then
    echo "build_libs.sh: $name failed; the end of its log:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
}
copy() { cp -a "${source[$1]}" "$work/$1" && echo "$work/$1"; }

build_zlib() {
  cd "$(copy zlib)"
  # Its CMake wants a file the Debian tarball leaves out; its configure does not.
  emconfigure ./configure --static --prefix="$prefix"
  emmake make -j"$jobs" libz.a
  emmake make install
}

build_png() {
  local src
  src=$(copy libpng1.6)
  emcmake cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DZLIB_ROOT="$prefix" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF
  cmake --build "$src/build" -j"$jobs"
  cmake --install "$src/build"
}

build_xmp() {
  cd "$(copy libxmp)"
  emconfigure ./configure --enable-static --disable-shared --host=wasm32-unknown-emscripten --prefix="$prefix"
  emmake make -j"$jobs"
  emmake make install
}

build_sdl() {
  local src
  src=$(copy libsdl2)
  emcmake cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  cmake --build "$src/build" -j"$jobs"
  cmake --install "$src/build"
}

step "zlib" build_zlib
step "libpng" build_png
step "libxmp" build_xmp
step "SDL2" build_sdl
touch "$prefix/.complete"
echo "$prefix"
