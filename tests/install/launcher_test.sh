#!/bin/sh
# The installed magazine in a scratch home. The first start copies the issue
# into the user's data folder and runs there; a later start keeps a copy
# that is true to the installed issue, the pages the magazine writes into
# its archive included, and replaces one that is not (another version, one
# cut short), keeping the user's settings; a data folder that cannot be
# written stops the start, with the reason on standard error; KIMENT writes
# into the folder it was started in, with no display as with one.
# Arguments: the build folder.
set -eu
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
# Another user runs the installed reader below: the tree is readable to all.
chmod 755 "$scratch"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
installed="$scratch/prefix/share/velmorax/issue"
copy="$scratch/home/.local/share/velmorax"
printf 'key Enter\nkey Esc\nkey i\n' > "$scratch/leave.txt"
printf 'key Enter\nkey Alt+1\nkey Esc\nkey i\n' > "$scratch/bookmark.txt"
passed=0
fail() {
  echo "$1"
  exit 1
}
pass() { passed=$((passed + 1)); }
# start SCRIPT: the launcher, headless, with the script's keys.
start() {
  env -u XDG_DATA_HOME HOME="$scratch/home" VELMORAX_VIDEO=headless VELMORAX_INPUT="$scratch/$1" \
    "$scratch/prefix/bin/velmorax" NOSOUND >"$scratch/out" 2>"$scratch/errors"
}
# The archive's directory: number, name, offset, size and pages, a line each.
base=$(sed -n 's/^VELMORAX_BASE_OFFSET:STRING=//p' "$build/CMakeCache.txt")
(cd "$installed" && "$build/velmorax-issue" list) >"$scratch/directory"
# start_of NAME: where the stored file begins in the archive file.
start_of() { awk -F '\t' -v name="$1" -v base="$base" '$2 == name { print base + $3 }' "$scratch/directory"; }
# The middle of the largest stored file beyond the front that the reader's
# own start checks, away from the pages it writes.
beyond_front() {
  awk -F '\t' -v base="$base" '$2 != "BOOKMARK.TXT" && $2 != "SEARCH.TXT" && $3 > 65536 && $4 > size {
    size = $4; at = base + $3 + int($4 / 2) } END { print at }' "$scratch/directory"
}
# flip FILE OFFSET: the byte there becomes another.
flip() {
  old=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  # shellcheck disable=SC2059 # the format is the byte's escape
  printf "$(printf '\\%03o' $(((old + 1) % 256)))" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
# The user's own files beside the copy, as a run leaves them.
own() { cat "$copy/VELMORAX.CFG" "$copy/SOUND.CFG" "$copy/MARKER" 2>/dev/null | cksum; }

# The first start makes the copy and runs in it.
start leave.txt
test -f "$copy/VELMORAX.DAT" || fail "first start made no copy of the issue"
test -f "$copy/VELMORAX.CFG" || fail "the settings were not written beside the copy"
test ! -e "$installed/VELMORAX.CFG" || fail "the installed issue was written to"
cmp -s "$copy/VELMORAX.DAT" "$installed/VELMORAX.DAT" || fail "the copy differs"
for tune in "$installed"/*.mod; do
  cmp -s "$tune" "$copy/$(basename "$tune")" || fail "the tune $(basename "$tune") was not copied"
done
pass

# A true copy is neither written again nor are the reader's own files touched.
printf 'mine' > "$copy/MARKER"
touch -d '2001-01-01' "$copy/VELMORAX.DAT"
before=$(stat -c %Y "$copy/VELMORAX.DAT")
start leave.txt
test "$(stat -c %Y "$copy/VELMORAX.DAT")" = "$before" || fail "the second start replaced a true copy"
test -f "$copy/MARKER" || fail "the second start lost the reader's files"
pass

# A copy that a run changed only inside the pages it writes into the
# archive (small-memory mode) is the same issue: it stays as it is.
flip "$copy/VELMORAX.DAT" $(($(start_of BOOKMARK.TXT) + 5))
truncate -s $(($(start_of SEARCH.TXT) + 2)) "$copy/VELMORAX.DAT"
cp "$copy/VELMORAX.DAT" "$scratch/changed.dat"
start leave.txt
cmp -s "$copy/VELMORAX.DAT" "$scratch/changed.dat" || fail "a copy with its written pages changed was replaced"
pass

# A copy of another version (one byte of a picture beyond the front the
# reader's own start checks), and one cut short, are replaced whole; the
# bookmarks and the reader's files stay.
start bookmark.txt
kept=$(own)
for damage in "flip $copy/VELMORAX.DAT $(beyond_front)" "truncate -s $(($(start_of SEARCH.TXT) / 2)) $copy/VELMORAX.DAT"; do
  $damage
  start leave.txt
  cmp -s "$copy/VELMORAX.DAT" "$installed/VELMORAX.DAT" || fail "a copy damaged by '$damage' was not replaced"
  test "$(own)" = "$kept" || fail "replacing a copy damaged by '$damage' lost the reader's own files"
  for left in "$copy"/*.tmp-*; do
    test ! -e "$left" || fail "a scratch file was left: $left"
  done
done
pass

# A data folder the reader cannot write: the magazine does not start, and
# says why. A file where the folder should be stops anyone; a folder
# without write permission stops only another user than root (whom no
# permission stops), so root tries it as nobody.
mv "$copy" "$scratch/saved"
printf 'in the way' > "$copy"
code=0
start leave.txt || code=$?
test "$code" = 253 || fail "a file in place of the data folder ended with $code"
grep -q "^velmorax: $copy: the magazine cannot keep its copy of the issue there" "$scratch/errors" ||
  fail "a file in place of the data folder was not reported: $(cat "$scratch/errors")"
test ! -s "$scratch/out" || fail "the magazine started without its data folder: $(cat "$scratch/out")"
rm "$copy"
mv "$scratch/saved" "$copy"
pass
chmod a-w "$copy"
if [ "$(id -u)" = 0 ]; then
  as_another=
  command -v setpriv >/dev/null && as_another="setpriv --reuid=65534 --regid=65534 --clear-groups"
else
  as_another="env"
fi
if [ -n "$as_another" ]; then
  code=0
  $as_another env -u XDG_DATA_HOME HOME="$scratch/home" VELMORAX_VIDEO=headless VELMORAX_INPUT="$scratch/leave.txt" \
    "$scratch/prefix/bin/velmorax" NOSOUND >"$scratch/out" 2>"$scratch/errors" || code=$?
  test "$code" = 253 || fail "a data folder without write permission ended with $code"
  grep -q "^velmorax: $copy: the magazine cannot keep its copy.*VELMORAX.CFG" "$scratch/errors" ||
    fail "a data folder without write permission was not reported: $(cat "$scratch/errors")"
  test ! -s "$scratch/out" || fail "the magazine started in a folder it cannot write"
  pass
else
  echo "skipped: a data folder without write permission (root, and no setpriv to try it as another user)"
fi
chmod u+w "$copy"

# KIMENT writes into the folder it was started in, as the reader of the
# build folder does in a folder of the issue, and leaves the data folder
# as it was. It opens no window: with a display named that cannot be
# reached, and with none at all, VELMORAX_VIDEO unset or asking for one.
mkdir "$scratch/native"
cp "$build"/issue/* "$scratch/native"/
(cd "$scratch/native" && VELMORAX_VIDEO=headless "$build/velmorax" KIMENT >/dev/null)
for file in "$build"/issue/*; do rm "$scratch/native/$(basename "$file")"; done
test -f "$scratch/native/VEZER.TXT" || fail "the build's reader exported no articles: $(ls "$scratch/native")"
data=$(ls "$copy")
for display in "-u DISPLAY -u VELMORAX_VIDEO" "DISPLAY=:99 VELMORAX_VIDEO=sdl"; do
  rm -rf "$scratch/work"
  mkdir "$scratch/work"
  code=0
  # shellcheck disable=SC2086 # the variables are words of env
  (cd "$scratch/work" && env -u XDG_DATA_HOME -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u VELMORAX_INPUT $display \
    HOME="$scratch/home" "$scratch/prefix/bin/velmorax" kiment >/dev/null 2>"$scratch/errors") || code=$?
  test "$code" = 0 || fail "KIMENT ($display) ended with $code: $(cat "$scratch/errors")"
  diff -r "$scratch/native" "$scratch/work" || fail "KIMENT ($display) wrote other files than the build's reader"
  test "$(ls "$copy")" = "$data" || fail "KIMENT ($display) wrote into the data folder: $(ls "$copy")"
done
pass

# XDG_DATA_HOME, when set, holds the data folder.
code=0
(cd "$scratch" && env HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" VELMORAX_VIDEO=headless \
  VELMORAX_INPUT="$scratch/leave.txt" "$scratch/prefix/bin/velmorax" NOSOUND >/dev/null) || code=$?
test "$code" = 0 || fail "a start with XDG_DATA_HOME ended with $code"
cmp -s "$scratch/data/velmorax/VELMORAX.DAT" "$installed/VELMORAX.DAT" || fail "no copy in XDG_DATA_HOME"
test -f "$scratch/data/velmorax/VELMORAX.CFG" || fail "the settings were not written in XDG_DATA_HOME"
pass

"$scratch/prefix/bin/velmorax" --version >/dev/null
echo "$passed passed, 0 failed"
