#!/bin/sh
# The Windows reader under wine against the native reader: each headless run
# below, started in a fresh copy of the issue folder (the native build made
# it; the Windows build takes it from there), must end with the same exit
# code, the same standard output and, byte for byte, the same files in that
# folder (screens, text dumps, exports, settings, the WAV, the
# archive cut in small-memory mode). Then the zip, unpacked into an empty
# folder, runs the tour in its velmorax/ folder with the native tour's result;
# and the screenshot key writes the native reader's picture into the Windows
# user's Pictures folder, and the banner reaches the terminal it was started
# from. The zip holds one folder with the read-me, which names the settings
# files the runs leave, the magazine's licence and one for each DLL; its
# reader carries the issue's icon and the version it prints.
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
zipped="$scratch/unpacked/velmorax"
play "$native/velmorax" "$zipped" "$scratch/native/zip" tour.txt NOSOUND
play "$WINE $scratch/wine/zip/velmorax.exe" "$zipped" "$scratch/wine/zip" tour.txt NOSOUND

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

# What the zip holds beside the runs, one problem a line.
zip_problems() {
  others=$(ls -A "$scratch/unpacked" | grep -vx velmorax) || true
  [ -z "$others" ] || echo "the zip holds more than the velmorax folder: $others"
  for text in OLVASS.TXT LICENSE.txt LICENCES.txt; do
    [ -s "$zipped/$text" ] || echo "no $text in the velmorax folder"
  done
  tr -d '\r' <"$zipped/LICENSE.txt" | cmp -s - "$here/../../LICENSE" || echo "LICENSE.txt is not the project's LICENSE"
  # A settings file the reader leaves in its folder is one the read-me names.
  for cfg in $(ls "$scratch"/native/*/ | grep '\.CFG$' | sort -u); do
    grep -q "$cfg" "$zipped/OLVASS.TXT" || echo "OLVASS.TXT does not name $cfg, which the reader writes"
  done
  for dll in "$zipped"/*.dll; do
    name=$(basename "$dll" .dll)
    [ -s "$zipped/licences/$name.txt" ] || echo "no licence for $name.dll in licences/"
  done
}

# The icon of the zip's reader: the sizes Explorer and the taskbar take, the
# largest the native build's icon of the issue at that size.
icon_problems() {
  exe="$zipped/velmorax.exe"
  wrestool -x --type=14 "$exe" >"$scratch/group.ico" 2>/dev/null || true
  [ -s "$scratch/group.ico" ] || { echo "velmorax.exe has no icon"; return; }
  sizes=$(icotool -l "$scratch/group.ico" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\) .*/\1/p' | tr '\n' ' ')
  for size in 16 32 48 256; do
    case " $sizes" in *" $size "*) ;; *) echo "velmorax.exe's icon has no $size pixel image (it has: $sizes)" ;; esac
  done
  manifest=$(sed -n 's/^VELMORAX_MANIFEST:[A-Z]*=//p' "$native/CMakeCache.txt")
  "$native/velmorax-issue-gen" icon "$manifest" 256 "$scratch/issue-256.png" "$scratch/issue-256.png.d" ||
    { echo "the native build drew no icon from $manifest"; return; }
  icotool -x -w 256 -o "$scratch/exe-256.png" "$scratch/group.ico" 2>/dev/null || true
  cmp -s "$scratch/issue-256.png" "$scratch/exe-256.png" || echo "velmorax.exe's 256 pixel icon is not the issue's icon"
}

# The value of KEY in the version resource of EXE: its strings are UTF-16,
# each value the next string after its key.
version_string() {
  wrestool -x --raw --type=16 "$1" 2>/dev/null | iconv -f UTF-16LE -t UTF-8 | tr '\000' '\n' |
    awk -v key="$2" 'found && $0 != "" { print; exit }
                     length($0) >= length(key) && substr($0, length($0) - length(key) + 1) == key { found = 1 }'
}

# The zip's reader's version, as Explorer shows it, is the one the reader prints.
version_problems() {
  exe="$zipped/velmorax.exe"
  version=$(sed -n 's/.* reader \([0-9.]*\)$/\1/p' "$scratch/native/version.out")
  [ -n "$version" ] || { echo "the native --version names no reader version"; return; }
  for key in FileVersion ProductVersion; do
    value=$(version_string "$exe" "$key")
    [ "$value" = "$version" ] || echo "velmorax.exe's $key is '$value', not the reader's $version"
  done
  [ "$(version_string "$exe" ProductName)" = Velmorax ] || echo "velmorax.exe's ProductName is not Velmorax"
  # The numbers follow the fixed part's signature: the structure's version,
  # then the file's, two words of two 16-bit halves, least significant byte first.
  # shellcheck disable=SC2046  # the bytes are words of their own
  set -- $(wrestool -x --raw --type=16 "$exe" 2>/dev/null | od -An -tx1 -v | tr -s ' \n' '  ' |
    sed -n 's/.* bd 04 ef fe \(\([0-9a-f][0-9a-f] \)\{12\}\).*/\1/p')
  [ $# -eq 12 ] || { echo "velmorax.exe's version resource has no fixed file information"; return; }
  numbers="$((0x$8$7)).$((0x$6$5)).$((0x${12}${11})).$((0x${10}$9))"
  wanted=$(echo "$version.0.0.0" | cut -d. -f1-4)
  [ "$numbers" = "$wanted" ] || echo "velmorax.exe's file version numbers are $numbers, not $wanted"
}

for check in zip icon version; do
  if [ "$check" != zip ] && ! { command -v wrestool && command -v icotool; } >/dev/null 2>&1; then
    problems="wrestool and icotool are not installed (package icoutils)"
  else
    problems=$(${check}_problems) || problems="$problems; the check stopped early"
  fi
  if [ -z "$problems" ]; then
    passed=$((passed + 1))
  else
    echo "$check:"
    echo "$problems" | sed 's/^/  /'
    failed=$((failed + 1))
  fi
done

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
