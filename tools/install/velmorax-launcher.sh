#!/bin/sh
# Starts the magazine in a folder of the reader's own. The magazine writes
# beside its archive (settings, exports and, with little memory, the archive
# itself), so it never runs in the installed, shared copy: the first start
# copies the issue into the reader's data folder, later starts use that copy.
set -eu
here=$(dirname "$(readlink -f "$0")")
issue="$here/../share/velmorax/issue"
reader="$here/../libexec/velmorax/velmorax"
home="${XDG_DATA_HOME:-${HOME:?}/.local/share}/velmorax"
if [ ! -f "$home/VELMORAX.DAT" ]; then
  mkdir -p "$home"
  cp -p "$issue"/* "$home"/
fi
# The tunes come with later versions of the issue; a missing one is copied in.
for tune in "$issue"/*.mod; do
  [ -e "$tune" ] && [ ! -e "$home/$(basename "$tune")" ] && cp -p "$tune" "$home"/
done
cd "$home"
exec "$reader" "$@"
