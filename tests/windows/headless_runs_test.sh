#!/bin/sh
# The Windows reader under wine against the native reader: each headless run
# below, started in a fresh copy of the issue folder (the native build made
# it; the Windows build takes it from there), must end with the same exit
# code, the same standard output and, byte for byte, the same files in that
# folder (screens, text dumps, exports, settings, the WAV, the
# archive cut in small-memory mode). Then the zip, unpacked into an empty
# folder, runs the tour in that folder with the native tour's result; and the
# screenshot key writes the native reader's picture into the Windows user's
# Pictures folder, and the banner reaches the terminal it was started from.
#
#   headless_runs_test.sh NATIVE_BUILD WINDOWS_BUILD
# Exit 77 (skipped) when the Windows build or wine is missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_support.sh"
need_windows_reader "$2"
native=$(cd "$1" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# In FOLDER (made from ISSUE if missing), with SCRIPT and the settings given,
# the reader run by the command READER; its exit code and output go beside
# the folder, the output with Windows's line ends made plain.
play() {
  reader=$1 issue=$2 folder=$3 script=$4 word=$5
  shift 5
  [ -d "$folder" ] || { mkdir -p "$folder" && cp -R "$issue"/. "$folder"/; }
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
cases='help|leave.txt|--help|
version|leave.txt|--version|
tour|tour.txt|NOSOUND|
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
  play "$WINE $WINDOWS/velmorax.exe" "$native/issue" "$scratch/wine/$name" "$script" "$word" $settings
done
# The zip, unpacked: its reader in its own folder, as a double click starts
# it. The native reader runs in a folder unpacked from the zip as well.
unzip -q "$WINDOWS/velmorax-windows.zip" -d "$scratch/unpacked"
play "$native/velmorax" "$scratch/unpacked" "$scratch/native/zip" tour.txt NOSOUND
play "$WINE $scratch/wine/zip/velmorax.exe" "$scratch/unpacked" "$scratch/wine/zip" tour.txt NOSOUND

# The screenshot key: the same picture, in the Pictures folder of each.
rm -f "$WINE_PICTURES"/velmorax-*.png
mkdir "$scratch/native-pictures"
XDG_PICTURES_DIR="$scratch/native-pictures" play "$native/velmorax" "$native/issue" "$scratch/native/shot" shot.txt NOSOUND
play "$WINE $WINDOWS/velmorax.exe" "$native/issue" "$scratch/wine/shot" shot.txt NOSOUND
shot_native=$(ls "$scratch"/native-pictures/velmorax-*.png 2>/dev/null | head -n 1)
shot_wine=$(ls "$WINE_PICTURES"/velmorax-*.png 2>/dev/null | head -n 1)
shot_same=no
[ -n "$shot_native" ] && [ -n "$shot_wine" ] && cmp -s "$shot_native" "$shot_wine" && shot_same=yes
rm -f "$WINE_PICTURES"/velmorax-*.png

# Started from a terminal, the lines reach it, in UTF-8 (script(1) makes the
# terminal; wine's console draws with cursor moves, which are taken out).
mkdir "$scratch/console"
cp "$native"/issue/* "$scratch/console"/
console=$(cd "$scratch/console" && VELMORAX_VIDEO=headless VELMORAX_INPUT="$here/leave.txt" \
  timeout 120 script -qc "$WINE $WINDOWS/velmorax.exe NOSOUND" /dev/null | tr -d '\r' | sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g')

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
# The banner is the issue's own (its manifest names it): the native tour's first line.
banner=$(head -n 1 "$scratch/native/tour.out")
case $console in
  *"$banner"*) passed=$((passed + 1)) ;;
  *)
    echo "console: the banner did not reach the terminal in UTF-8:"
    echo "$console" | head -n 3
    failed=$((failed + 1))
    ;;
esac
if [ "$shot_same" = yes ]; then
  passed=$((passed + 1))
else
  echo "shot: the screenshot in the Windows Pictures folder (${shot_wine:-none}) is not the native one (${shot_native:-none})"
  failed=$((failed + 1))
fi
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
