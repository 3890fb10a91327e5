#!/bin/sh
# The Debian package unpacked into a scratch root (dpkg -x): its launcher,
# in a scratch home, copies the issue and runs the tour there, leaving the
# files the reader of the build folder leaves. Arguments: the build folder.
# Exit 77 (skipped) when the package has not been made (make package).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
package=$(ls "$build"/velmorax_*.deb 2>/dev/null | head -n 1)
if [ -z "$package" ]; then
  echo "skipped: no Debian package in $build (make package)"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tour="$here/../windows/tour.txt"

dpkg -x "$package" "$scratch/root"
env -u XDG_DATA_HOME HOME="$scratch/home" VELMORAX_VIDEO=headless VELMORAX_INPUT="$tour" \
  "$scratch/root/usr/bin/velmorax" NOSOUND >/dev/null
mkdir "$scratch/native"
cp "$build"/issue/* "$scratch/native"/
(cd "$scratch/native" && VELMORAX_VIDEO=headless VELMORAX_INPUT="$tour" "$build/velmorax" NOSOUND >/dev/null)
if ! diff -rq "$scratch/native" "$scratch/home/.local/share/velmorax"; then
  echo "the packaged reader's tour left other files than the build's"
  exit 1
fi
test -f "$scratch/root/usr/share/man/man6/velmorax.6.gz" || { echo "no manual page"; exit 1; }
echo "1 passed, 0 failed"
