#!/usr/bin/env bash
# Builds the libraries a reader for another machine links, from Debian's own
# source packages, into one prefix, and prints that prefix:
#
#   tools/deps/debian_libs.sh TARGET [CACHE_DIR]      (default ~/.cache/velmorax)
#
#   web            the browser reader's, with emscripten: SDL2, libxmp,
#                  zlib and libpng for the screenshot writer, and libzip
#                  for the zip a batch of exports leaves in, all static
#   windows        the Windows reader's, with mingw-w64, of the versions the
#                  native build links, so the two play, decode and write the
#                  same bytes: SDL2 and libpng static, libxmp a DLL that goes
#                  beside the reader, so a user can swap in a libxmp of their
#                  own as its licence (LGPL) allows; zlib is mingw-w64's own
#   windows-tests  what the unit suites built for Windows need on top:
#                  GoogleTest and libzip, both static
#
# JOBS sets how many compile at once (default: every processor). The prefix
# is CACHE_DIR/FOLDER/KEY/, KEY naming the compiler or the versions and the
# target's recipe; a finished prefix is reused as it is. Sources come from
# CACHE_DIR/sources through debian_source.sh and are copied before building,
# since other builds read that folder at the same time.
set -euo pipefail

usage="usage: debian_libs.sh web|windows|windows-tests [CACHE_DIR]"
target=${1:?$usage}
cache=${2:-$HOME/.cache/velmorax}
here=$(cd "$(dirname "$0")" && pwd)
jobs=${JOBS:-$(nproc)}
host=x86_64-w64-mingw32
mingw=/usr/$host

say() { echo "debian_libs.sh: $*" >&2; }
need() {
  local hint=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { say "$tool is missing ($hint)"; exit 1; }
  done
}

# The upstream version of the library the native build links.
native_version() {
  local version
  version=$(dpkg-query -W -f '${Version}' "$1" 2>/dev/null) || {
    say "$1 is not installed; the native build's version decides the source"
    exit 1
  }
  version=${version#*:}
  version=${version%%-*}
  echo "${version%%+*}"
}

# What each target is made of, and where it is kept. Raise a target's recipe
# whenever a package, pin, flag or step of it changes what lands in the
# prefix; the folders and the marker of a finished prefix stay as they were,
# so that caches made before stay valid.
case $target in
  web)
    need "Debian package emscripten, cmake" emcc emcmake emconfigure cmake make
    export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # emcc's optimizer needs acorn from there
    recipe=2
    folder=$cache/web-libs
    key=emscripten-$(emcc --version | sed -n '1s/.* \([0-9][0-9.]*\) .*/\1/p')-r$recipe
    finished=.complete
    ;;
  windows | windows-tests)
    need "mingw-w64, cmake" $host-gcc-posix $host-g++-posix cmake make
    [[ -f $mingw/lib/libz.a ]] || { say "$mingw/lib/libz.a is missing (libz-mingw-w64-dev)"; exit 1; }
    recipe=1
    finished=.done
    if [[ $target == windows ]]; then
      sdl_version=$(native_version libsdl2-dev)
      xmp_version=$(native_version libxmp-dev)
      png_version=$(native_version libpng-dev)
      folder=$cache/windows-libs
      key=sdl2-$sdl_version-xmp-$xmp_version-png-$png_version-r$recipe
    else
      gtest_version=$(native_version libgtest-dev)
      zip_version=$(native_version libzip-dev)
      folder=$cache/windows-test-libs
      key=gtest-$gtest_version-zip-$zip_version-r$recipe
    fi
    ;;
  *)
    echo "$usage" >&2
    exit 2
    ;;
esac

prefix=$folder/$key
if [[ -f $prefix/$finished ]]; then
  echo "$prefix"
  exit 0
fi
mkdir -p "$folder"
exec 7>"$folder/.lock"
flock 7
if [[ -f $prefix/$finished ]]; then
  echo "$prefix"
  exit 0
fi

rm -rf "$prefix"
work=$(mktemp -d "$folder/.build-XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/build.log
# Each step's output goes to the log; a failing step shows its end.
step() {
  local name=$1
  shift
  say "$name"
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    say "$name failed; the prefix is left unbuilt"
    exit 1
  fi
}

# Runs a command in a folder, the script staying where it is.
in_dir() { (cd "$1" && shift && "$@"); }

# A copy, in the work folder, of the unpacked source of PACKAGE: the first of
# the WANTED (PACKAGE or PACKAGE=VERSION) that can be fetched and, if UPSTREAM
# is not empty, is of that upstream version (a security update may have
# replaced the newest build on one mirror and not yet on another).
source_of() {
  local package=$1 upstream=$2 dir="" wanted name
  shift 2
  for wanted in "$@"; do
    dir=$("$here/debian_source.sh" "$wanted" "$cache/sources" 2>>"$work/fetch.log") || { dir=""; continue; }
    name=$(basename "$dir")
    [[ -z $upstream || $name == "$package-$upstream" || $name == "$package-$upstream+"* ]] && break
    dir=""
  done
  if [[ -z $dir ]]; then
    cat "$work/fetch.log" >&2
    say "no source of $* can be fetched; 'apt-cache showsrc $package' lists what is served now"
    exit 1
  fi
  cp -a "$dir" "$work/src-$package"
  echo "$work/src-$package"
}

# The native build's upstream version of PACKAGE, whose library package is
# DEV: the archive's newest first, then each build of it the archive serves.
native_source() {
  local package=$1 dev=$2 version=$3
  # shellcheck disable=SC2046  # one word a build
  source_of "$package" "$version" "$package" \
    $(apt-cache policy "$dev" | awk -v v="$version" '$1 ~ "^" v "-" {print $1}' | sed "s/^/$package=/")
}

build_web() {
  # SDL2, libxmp and libzip as bookworm serves them; zlib and libpng pinned
  # to the versions whose sources stay served after their security updates.
  local zlib png xmp sdl zip
  zlib=$(source_of zlib "" "zlib=1:1.2.13.dfsg-1")
  png=$(source_of libpng1.6 "" "libpng1.6=1.6.39-2+deb12u5")
  xmp=$(source_of libxmp "" libxmp)
  sdl=$(source_of libsdl2 "" libsdl2)
  zip=$(source_of libzip "" libzip)
  # zlib's CMake wants a file the Debian tarball leaves out; its configure does not.
  step "configuring zlib" in_dir "$zlib" emconfigure ./configure --static --prefix="$prefix"
  step "building zlib" in_dir "$zlib" emmake make -j"$jobs" libz.a
  step "installing zlib" in_dir "$zlib" emmake make install
  step "configuring libpng" emcmake cmake -S "$png" -B "$png/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DZLIB_ROOT="$prefix" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF
  step "building libpng" cmake --build "$png/build" -j"$jobs"
  step "installing libpng" cmake --install "$png/build"
  step "configuring libxmp" in_dir "$xmp" emconfigure ./configure --enable-static --disable-shared \
    --host=wasm32-unknown-emscripten --prefix="$prefix"
  step "building libxmp" in_dir "$xmp" emmake make -j"$jobs"
  step "installing libxmp" in_dir "$xmp" emmake make install
  step "configuring SDL2" emcmake cmake -S "$sdl" -B "$sdl/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  step "building SDL2" cmake --build "$sdl/build" -j"$jobs"
  step "installing SDL2" cmake --install "$sdl/build"
  # Deflate through the zlib above, and nothing else: no other compression,
  # no encryption, no command-line tools. Emscripten's CMake measures types
  # by running a program under node, which this node refuses; the two sizes
  # libzip cannot build without are given, wasm32's.
  step "configuring libzip" emcmake cmake -S "$zip" -B "$zip/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DZLIB_ROOT="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8 -DHAVE_SIZEOF_SIZE_T=TRUE -DSIZEOF_SIZE_T=4
  step "building libzip" cmake --build "$zip/build" -j"$jobs"
  step "installing libzip" cmake --install "$zip/build"
}

mingw_toolchain() {
  cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH $mingw $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
EOF
}

mingw_cmake_lib() {
  local name=$1 source=$2
  shift 2
  step "configuring $name" cmake -S "$source" -B "$work/$name" -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  step "building $name" cmake --build "$work/$name" -j "$jobs"
  step "installing $name" cmake --install "$work/$name"
}

build_windows() {
  local sdl xmp png
  sdl=$(native_source libsdl2 libsdl2-dev "$sdl_version")
  xmp=$(native_source libxmp libxmp-dev "$xmp_version")
  png=$(native_source libpng1.6 libpng-dev "$png_version")
  mingw_toolchain
  mingw_cmake_lib SDL2 "$sdl" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  mingw_cmake_lib libpng "$png" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_INCLUDE_DIR="$mingw/include" -DZLIB_LIBRARY="$mingw/lib/libz.a"
  step "configuring libxmp" in_dir "$xmp" ./configure --host=$host --prefix="$prefix" --disable-static --enable-shared \
    CC=$host-gcc-posix
  step "building libxmp" in_dir "$xmp" make -j "$jobs"
  step "installing libxmp" in_dir "$xmp" make install
  [[ -f $prefix/bin/libxmp.dll && -f $prefix/lib/libxmp.dll.a ]] || { say "libxmp did not install its DLL"; exit 1; }
  # The licence texts the zip carries, from the same sources.
  mkdir -p "$prefix/licences"
  cp "$sdl/LICENSE.txt" "$prefix/licences/SDL2.txt"
  cp "$xmp/docs/COPYING.LIB" "$prefix/licences/libxmp.txt"
  cp "$png/LICENSE" "$prefix/licences/libpng.txt"
  cp "$xmp/debian/copyright" "$prefix/licences/libxmp-copyright.txt"
}

build_windows_tests() {
  local gtest zip
  gtest=$(native_source googletest libgtest-dev "$gtest_version")
  zip=$(native_source libzip libzip-dev "$zip_version")
  mingw_toolchain
  mingw_cmake_lib googletest "$gtest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  mingw_cmake_lib libzip "$zip" -DBUILD_SHARED_LIBS=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    -DZLIB_INCLUDE_DIR="$mingw/include" -DZLIB_LIBRARY="$mingw/lib/libz.a"
}

"build_${target//-/_}"
touch "$prefix/$finished"
echo "$prefix"
