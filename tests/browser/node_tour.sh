#!/usr/bin/env bash
# The reader's objects compiled to WebAssembly and run under node with the
# headless backend must show what the native reader shows: one scripted
# tour through both, every screen, the console and the music compared byte
# for byte.
#
#   node_tour.sh NATIVE_READER NODE_READER_JS ISSUE_DIR
set -euo pipefail

native=${1:?usage: node_tour.sh NATIVE_READER NODE_READER_JS ISSUE_DIR}
web=${2:?}
issue=${3:?}
here=$(cd "$(dirname "$0")" && pwd)
command -v node >/dev/null || { echo "skipped: node is not installed (Debian package nodejs)"; exit 77; }
[[ -f $web ]] || { echo "skipped: $web is missing: make web builds it (Debian package emscripten)"; exit 77; }

# The archive and whatever tunes the issue's manifest names.
shopt -s nullglob
issue_files=("$issue"/VELMORAX.DAT "$issue"/*.mod)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tour() {
  local dir=$work/$1
  shift
  mkdir -p "$dir"
  cp "${issue_files[@]}" "$dir"
  (cd "$dir" && VELMORAX_VIDEO=headless VELMORAX_INPUT="$here/tour.txt" VELMORAX_SHOTS=. \
    VELMORAX_AUDIO=wav:tour.wav "$@" >console.txt 2>errors.txt) || {
    echo "the tour under $1 ended with $?:"
    cat "$dir/errors.txt"
    exit 1
  }
}
tour native "$native"
# Node 20 runs this emscripten's output only without its own fetch.
tour node node --no-experimental-fetch "$web"

(cd "$work/native" && find . -type f | sort) >"$work/native.list"
(cd "$work/node" && find . -type f | sort) >"$work/node.list"
if ! diff -u "$work/native.list" "$work/node.list"; then
  echo "the node build wrote other files than the native reader"
  exit 1
fi
shots=$(grep -c '\.png$' "$work/native.list")
[[ $shots -ge 11 && -s $work/native/tour.wav ]] || { echo "the tour made $shots screens and no music"; exit 1; }
different=0
while read -r file; do
  cmp -s "$work/native/$file" "$work/node/$file" || { echo "differs: $file"; different=1; }
done <"$work/native.list"
[[ $different == 0 ]] || exit 1
echo "the node build's $shots screens, console, settings and music match the native reader's"
