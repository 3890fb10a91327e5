#!/usr/bin/env bash
# Unpacks the source of one Debian package, as Debian ships it, for the
# builds of the libraries that the browser and Windows readers link
# statically.  Prints the folder of the unpacked source.
#
#   tools/deps/debian_source.sh PACKAGE[=VERSION] CACHE_DIR
#
# The source lands in CACHE_DIR/PACKAGE-VERSION/ and is reused from there.
# A deb-src entry is added for the fetch and removed again; one lock keeps
# two builds from editing the sources lists, or the cache, at once.
set -euo pipefail

wanted=${1:?usage: debian_source.sh PACKAGE[=VERSION] CACHE_DIR}
cache=${2:?usage: debian_source.sh PACKAGE[=VERSION] CACHE_DIR}
package=${wanted%%=*}

mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
stamp="$cache/.$wanted.dir"  # names the folder a fetch of this package unpacked
if [[ $(id -u) == 0 ]]; then SUDO=""; else SUDO=sudo; fi
list=/etc/apt/sources.list.d/velmorax-deb-src.sources

exec 9>"$cache/.lock"
flock 9
if [[ -f $stamp && -d $cache/$(cat "$stamp") ]]; then
  echo "$cache/$(cat "$stamp")"
  exit 0
fi

work=$(mktemp -d "$cache/.fetch-XXXXXX")
trap 'rm -rf "$work"; $SUDO rm -f "$list"' EXIT
# The deb-src twins of the machine's own deb entries (deb822 and one-line).
exec 8>/tmp/velmorax-deb-src.lock
flock 8
{
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f && $f != "$list" ]] && sed 's/^Types: deb$/Types: deb-src/' "$f" && echo
  done
  if [[ -f /etc/apt/sources.list ]]; then
    grep -E '^deb ' /etc/apt/sources.list | while read -r _ uri suite components; do
      printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n' "$uri" "$suite" "$components"
    done
  fi
} | $SUDO tee "$list" >/dev/null
$SUDO apt-get update -qq >/dev/null
if ! (cd "$work" && apt-get source -qq "$wanted" >fetch.log 2>&1); then
  echo "debian_source.sh: the source of $wanted cannot be fetched from Debian's archive" >&2
  echo "debian_source.sh: the version may be gone; 'apt-cache showsrc $package' lists what is served now" >&2
  tail -n 5 "$work/fetch.log" >&2
  exit 1
fi
$SUDO rm -f "$list"
flock -u 8

dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -print -quit)
[[ -n $dir ]] || { echo "debian_source.sh: $wanted unpacked to nothing" >&2; exit 1; }
name=$(basename "$dir")
rm -rf "${cache:?}/$name"
mv "$dir" "$cache/$name"
echo "$name" >"$stamp"
echo "$cache/$name"
