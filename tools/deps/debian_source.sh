#!/usr/bin/env bash
# Unpacks the source of one Debian package, as Debian ships it, for the
# builds of the libraries that the browser and Windows readers link
# statically.  Prints the folder of the unpacked source.
#
#   tools/deps/debian_source.sh PACKAGE[=VERSION] CACHE_DIR
#
# The source lands in CACHE_DIR/PACKAGE-VERSION/ and is reused from there.
# A deb-src entry is added for the fetch and removed again; one lock keeps
# two builds from editing the sources lists at once.
set -euo pipefail

spec=${1:?usage: debian_source.sh PACKAGE[=VERSION] CACHE_DIR}
cache=${2:?usage: debian_source.sh PACKAGE[=VERSION] CACHE_DIR}
package=${spec%%=*}
version=""
[[ $spec == *=* ]] && version=${spec#*=}

mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
# What a fetch of this spec unpacked, by name, so a second build reuses it.
stamp="$cache/.$spec.dir"
if [[ -f $stamp && -d $cache/$(cat "$stamp") ]]; then
  echo "$cache/$(cat "$stamp")"
  exit 0
fi

if [[ $(id -u) == 0 ]]; then SUDO=""; else SUDO=sudo; fi
list=/etc/apt/sources.list.d/velmorax-deb-src.sources
lock=/tmp/velmorax-deb-src.lock

work=$(mktemp -d "$cache/.fetch-XXXXXX")
trap 'rm -rf "$work"' EXIT
(
  flock 9
  # The deb-src twins of the machine's own deb entries.
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [[ -f $f && $f != "$list" ]] && sed -n 's/^Types: deb$/Types: deb-src/;p' "$f" && echo
    done
    if [[ -f /etc/apt/sources.list ]]; then
      grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /# deb-src /' || true
    fi
  } | $SUDO tee "$list" >/dev/null
  if [[ -f /etc/apt/sources.list ]] && grep -qE '^deb ' /etc/apt/sources.list; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee /etc/apt/sources.list.d/velmorax-deb-src.list >/dev/null
  fi
  trap '$SUDO rm -f "$list" /etc/apt/sources.list.d/velmorax-deb-src.list' EXIT
  $SUDO apt-get update -qq >/dev/null
  cd "$work"
  if ! apt-get source -qq "$spec" >fetch.log 2>&1; then
    echo "debian_source.sh: the source of $spec cannot be fetched from Debian's archive" >&2
    echo "debian_source.sh: it may have been replaced by a newer version; 'apt-cache showsrc $package' lists what is served now" >&2
    tail -n 5 fetch.log >&2
    exit 1
  fi
) 9>"$lock"

dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -print -quit)
[[ -n $dir ]] || { echo "debian_source.sh: $spec unpacked to nothing" >&2; exit 1; }
name=$(basename "$dir")
rm -rf "${cache:?}/$name"
mv "$dir" "$cache/$name"
echo "$name" >"$stamp"
echo "$cache/$name"
