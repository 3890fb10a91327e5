#!/usr/bin/env bash
# Cross-builds, with mingw-w64, the libraries the Windows reader links, from
# Debian's own source packages of the versions the native build uses, so the
# two builds play, decode and write the same bytes.  Prints the prefix:
#
#   tools/deps/windows_libs.sh [CACHE_DIR]      (default ~/.cache/velmorax)
#
# The prefix is CACHE_DIR/windows-libs/KEY/, KEY naming the versions and this
# recipe; a finished prefix is reused.  SDL2 and libpng are static; libxmp is
# a DLL that goes beside the reader, so a user can swap in a libxmp of their
# own as its licence (LGPL) allows.  zlib is mingw-w64's own package.
#
#   tools/deps/windows_libs.sh --tests [CACHE_DIR]
# makes, in CACHE_DIR/windows-test-libs/KEY/, what the unit suites need on
# top: GoogleTest and libzip, both static.
set -euo pipefail

set_name=reader
if [[ ${1:-} == --tests ]]; then
  set_name=tests
  shift
fi
cache=${1:-$HOME/.cache/velmorax}
here=$(cd "$(dirname "$0")" && pwd)
host=x86_64-w64-mingw32
mingw=/usr/$host
recipe=1  # raise when a step below changes what lands in the prefix

# The upstream version of the library the native build links.
native_version() {
  local version
  version=$(dpkg-query -W -f '${Version}' "$1" 2>/dev/null) || {
    echo "windows_libs.sh: $1 is not installed; the native build's version decides the source" >&2
    exit 1
  }
  version=${version#*:}
  version=${version%%-*}
  echo "${version%%+*}"
}

# A copy, in the build folder, of the unpacked Debian source of PACKAGE at
# the native upstream version: the archive's newest first, then the builds
# of it the archive still serves (a security update may have replaced the
# newest on one mirror and not yet on another).  The copy keeps the build
# out of the shared source cache, which other builds read at the same time.
source_of() {
  local package=$1 dev=$2 version=$3 dir="" wanted
  for wanted in "$package" $(apt-cache policy "$dev" | awk -v v="$version" '$1 ~ "^" v "-" {print $1}' | sed "s/^/$package=/"); do
    dir=$("$here/debian_source.sh" "$wanted" "$cache/sources" 2>>"$work/fetch.log") || { dir=""; continue; }
    case $(basename "$dir") in
      "$package-$version" | "$package-$version+"*) break ;;
      *) dir="" ;;
    esac
  done
  if [[ -z $dir ]]; then
    cat "$work/fetch.log" >&2
    echo "windows_libs.sh: no source of $package $version (the native $dev) can be fetched" >&2
    exit 1
  fi
  cp -a "$dir" "$work/src-$package"
  echo "$work/src-$package"
}

for tool in $host-gcc-posix $host-g++-posix cmake make; do
  command -v "$tool" >/dev/null || { echo "windows_libs.sh: $tool is missing (mingw-w64, cmake)" >&2; exit 1; }
done
[[ -f $mingw/lib/libz.a ]] || { echo "windows_libs.sh: $mingw/lib/libz.a is missing (libz-mingw-w64-dev)" >&2; exit 1; }

if [[ $set_name == reader ]]; then
  sdl_version=$(native_version libsdl2-dev)
  xmp_version=$(native_version libxmp-dev)
  png_version=$(native_version libpng-dev)
  folder="$cache/windows-libs"
  key="sdl2-$sdl_version-xmp-$xmp_version-png-$png_version-r$recipe"
else
  gtest_version=$(native_version libgtest-dev)
  zip_version=$(native_version libzip-dev)
  folder="$cache/windows-test-libs"
  key="gtest-$gtest_version-zip-$zip_version-r$recipe"
fi
prefix="$folder/$key"
if [[ -f $prefix/.done ]]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$folder"
exec 7>"$folder/.lock"
flock 7
if [[ -f $prefix/.done ]]; then
  echo "$prefix"
  exit 0
fi

rm -rf "$prefix"
work=$(mktemp -d "$folder/.build-XXXXXX")
trap 'rm -rf "$work"' EXIT
jobs=$(nproc)
jobs=$((jobs > 6 ? 6 : jobs))
log="$work/build.log"
# Each step's output goes to the log; a failing step shows its end.
step() {
  echo "windows_libs.sh: $1" >&2
  shift
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "windows_libs.sh: failed; the prefix is left unbuilt" >&2
    exit 1
  fi
}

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
cmake_lib() {
  local name=$1 source=$2
  shift 2
  step "configuring $name" cmake -S "$source" -B "$work/$name" -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  step "building $name" cmake --build "$work/$name" -j "$jobs"
  step "installing $name" cmake --install "$work/$name"
}

if [[ $set_name == tests ]]; then
  gtest_source=$(source_of googletest libgtest-dev "$gtest_version") || exit 1
  zip_source=$(source_of libzip libzip-dev "$zip_version") || exit 1
  cmake_lib googletest "$gtest_source" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  cmake_lib libzip "$zip_source" -DBUILD_SHARED_LIBS=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    -DZLIB_INCLUDE_DIR="$mingw/include" -DZLIB_LIBRARY="$mingw/lib/libz.a"
  touch "$prefix/.done"
  echo "$prefix"
  exit 0
fi

sdl_source=$(source_of libsdl2 libsdl2-dev "$sdl_version") || exit 1
xmp_source=$(source_of libxmp libxmp-dev "$xmp_version") || exit 1
png_source=$(source_of libpng1.6 libpng-dev "$png_version") || exit 1
cmake_lib SDL2 "$sdl_source" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
cmake_lib libpng "$png_source" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_INCLUDE_DIR="$mingw/include" -DZLIB_LIBRARY="$mingw/lib/libz.a"

(
  cd "$xmp_source"
  step "configuring libxmp" ./configure --host=$host --prefix="$prefix" --disable-static --enable-shared \
    CC=$host-gcc-posix
  step "building libxmp" make -j "$jobs"
  step "installing libxmp" make install
)
[[ -f $prefix/bin/libxmp.dll && -f $prefix/lib/libxmp.dll.a ]] || {
  echo "windows_libs.sh: libxmp did not install its DLL" >&2
  exit 1
}

# The licence texts the zip carries, from the same sources.
mkdir -p "$prefix/licences"
cp "$sdl_source/LICENSE.txt" "$prefix/licences/SDL2.txt"
cp "$xmp_source/docs/COPYING.LIB" "$prefix/licences/libxmp.txt"
cp "$png_source/LICENSE" "$prefix/licences/libpng.txt"
cp "$xmp_source/debian/copyright" "$prefix/licences/libxmp-copyright.txt"
touch "$prefix/.done"
echo "$prefix"
