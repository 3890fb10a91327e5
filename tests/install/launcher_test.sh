#!/bin/sh
# The installed magazine in a scratch home: the first start copies the issue
# into the user's data folder and runs there; the second start runs on that
# copy without replacing it. Arguments: the build folder.
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
printf 'key Enter\nkey Esc\nkey i\n' > "$scratch/leave.txt"
run() {
  env -u XDG_DATA_HOME HOME="$scratch/home" VELMORAX_VIDEO=headless VELMORAX_INPUT="$scratch/leave.txt" \
    "$scratch/prefix/bin/velmorax" NOSOUND >/dev/null
}
copy="$scratch/home/.local/share/velmorax"

run
test -f "$copy/VELMORAX.DAT" || { echo "first start made no copy of the issue"; exit 1; }
test -f "$copy/VELMORAX.CFG" || { echo "the settings were not written beside the copy"; exit 1; }
test ! -e "$scratch/prefix/share/velmorax/issue/VELMORAX.CFG" || { echo "the installed issue was written to"; exit 1; }
cmp -s "$copy/VELMORAX.DAT" "$scratch/prefix/share/velmorax/issue/VELMORAX.DAT" || { echo "the copy differs"; exit 1; }

# The second start keeps the reader's own files.
printf 'mine' > "$copy/MARKER"
touch -d '2001-01-01' "$copy/VELMORAX.DAT"
before=$(stat -c %Y "$copy/VELMORAX.DAT")
run
test "$(stat -c %Y "$copy/VELMORAX.DAT")" = "$before" || { echo "the second start replaced the copy"; exit 1; }
test -f "$copy/MARKER" || { echo "the second start lost the reader's files"; exit 1; }
"$scratch/prefix/bin/velmorax" --version >/dev/null
echo "1 passed, 0 failed"
