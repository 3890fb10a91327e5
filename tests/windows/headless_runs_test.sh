#!/bin/sh
# The Windows reader under wine against the native reader: each headless run
# below, started in a fresh copy of its build's issue folder, must end with
# the same exit code, the same standard output and, byte for byte, the same
# files in that folder (screens, text dumps, exports, settings, the WAV, the
# archive cut in small-memory mode). Then the zip, unpacked into an empty
# folder, runs the tour in that folder with the native tour's result.
#
#   headless_runs_test.sh NATIVE_BUILD WINDOWS_BUILD
# Exit 77 (skipped) when the Windows build or wine is missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
native=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
. "$here/wine_support.sh"
need_windows_reader "$windows"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# In FOLDER (made from ISSUE if missing), with SCRIPT and the settings given,
# the reader run by the command READER; its exit code and output go beside
# the folder, the output with Windows's line ends made plain.
play() {
  reader=$1 issue=$2 folder=$3 script=$4 word=$5
  shift 5
  [ -d "$folder" ] || { mkdir -p "$folder" && cp "$issue"/* "$folder"/; }
  code=0
  # shellcheck disable=SC2086  # the reader command is words of its own
  (cd "$folder" && env VELMORAX_VIDEO=headless VELMORAX_INPUT="$here/$script" "$@" $reader $word \
    >"$folder.run" 2>>"$folder.err") || code=$?
  tr -d '\r' <"$folder.run" >>"$folder.out"
  rm "$folder.run"
  echo "$code" >>"$folder.codes"
}

# name | script | first parameter | settings; a name twice is a second start
# in the same folder. Every run ends normally, with exit code 0.
cases='tour|tour.txt|NOSOUND|
small-memory|leave.txt|NOSOUND|VELMORAX_XMS_KB=none
kiment|leave.txt|KIMENT|
sound|sound.txt||VELMORAX_AUDIO=wav:music.wav
two-starts|leave.txt|NOSOUND|
two-starts|tour.txt|NOSOUND|'

passed=0 failed=0
echo "$cases" | while IFS='|' read -r name script word settings; do
  # shellcheck disable=SC2086  # the settings are words of their own
  play "$native/velmorax" "$native/issue" "$scratch/native/$name" "$script" "$word" $settings
  # shellcheck disable=SC2086
  play "wine $windows/velmorax.exe" "$windows/issue" "$scratch/wine/$name" "$script" "$word" $settings
done
# The zip: its reader in its own folder, as a double click starts it.
zip="$windows/velmorax-windows.zip"
unzipped="$scratch/wine/zip"
mkdir -p "$unzipped"
unzip -q "$zip" -d "$unzipped"
unzip -Z1 "$zip" | sed 's|/$||' | sort >"$scratch/zip.contents"
play "wine $unzipped/velmorax.exe" "" "$unzipped" tour.txt NOSOUND
play "$native/velmorax" "$native/issue" "$scratch/native/zip" tour.txt NOSOUND
# What the zip brought stays as it came; the rest must be the native run's.
unzip -q "$zip" -d "$scratch/zip.fresh"
for entry in $(cat "$scratch/zip.contents"); do
  if [ -f "$scratch/zip.fresh/$entry" ] && ! cmp -s "$scratch/zip.fresh/$entry" "$unzipped/$entry"; then
    [ -f "$scratch/native/zip/$entry" ] || echo "zip: the run changed its $entry" >>"$scratch/zip.problems"
  fi
done
(cd "$unzipped" && find . -type f | sed 's|^\./||' | sort) | comm -23 - "$scratch/zip.contents" |
  while read -r made; do
    cmp -s "$unzipped/$made" "$scratch/native/zip/$made" || echo "zip: $made differs from the native run's" >>"$scratch/zip.problems"
  done
for made in $(cd "$scratch/native/zip" && ls); do
  [ -f "$unzipped/$made" ] || echo "zip: the run made no $made" >>"$scratch/zip.problems"
done
rm -rf "$scratch/native/zip"  # compared here, not as a folder of the table

for folder in "$scratch"/native/*; do
  [ -d "$folder" ] || continue
  name=$(basename "$folder")
  other="$scratch/wine/$name"
  problem=""
  grep -qv '^0$' "$folder.codes" && problem="the native run did not end normally: $(cat "$folder.err")"
  cmp -s "$folder.codes" "$other.codes" || problem="$problem; exit codes $(tr '\n' ' ' <"$folder.codes")against $(tr '\n' ' ' <"$other.codes")"
  cmp -s "$folder.out" "$other.out" || problem="$problem; standard output differs"
  files=$(diff -rq "$folder" "$other" 2>&1 | head -n 5) && [ -z "$files" ] || problem="$problem; $files"
  if [ -z "$problem" ]; then
    passed=$((passed + 1))
  else
    echo "$name: $problem"
    diff "$folder.out" "$other.out" | head -n 10 || true
    head -n 5 "$other.err"
    failed=$((failed + 1))
  fi
done
if [ -s "$scratch/zip.problems" ]; then
  cat "$scratch/zip.problems"
  failed=$((failed + 1))
elif ! cmp -s "$scratch/native/zip.codes" "$unzipped.codes" || ! grep -qx 0 "$unzipped.codes"; then
  echo "zip: exit code $(cat "$unzipped.codes"), the native run's $(cat "$scratch/native/zip.codes")"
  failed=$((failed + 1))
else
  passed=$((passed + 1))
fi
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
