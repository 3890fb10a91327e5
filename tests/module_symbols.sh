#!/bin/sh
# The window's module takes the platform's code from the reader, which
# exports only what it links itself. Every symbol of ours that the module
# leaves to be found must be one the reader exports, or no window opens:
# a platform file that only the window calls belongs in the module.
#   module_symbols.sh MODULE READER
set -eu
module=$1
reader=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
nm -D --undefined-only "$module" | awk '{ print $NF }' | grep '3vmx' | sort -u >"$scratch/wanted"
nm -D --defined-only "$reader" | awk '{ print $NF }' | sort -u >"$scratch/exported"
comm -23 "$scratch/wanted" "$scratch/exported" >"$scratch/missing"
if [ -s "$scratch/wanted" ] && [ ! -s "$scratch/missing" ]; then
  echo "the module takes $(wc -l <"$scratch/wanted") symbols of ours, all of them exported by the reader"
  exit 0
fi
[ -s "$scratch/wanted" ] || echo "the module takes nothing of ours from the reader: is it built as it should be?"
if [ -s "$scratch/missing" ]; then
  echo "the module takes what the reader does not export:"
  c++filt <"$scratch/missing" | sed 's/^/  /'
fi
exit 1
