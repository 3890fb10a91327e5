#!/bin/sh
# Starts the installed magazine. The magazine writes beside its archive
# (settings, exports and, with little memory, the archive itself), so it
# never runs in the installed, shared issue: the reader keeps a copy of it
# in the user's data folder, true to the installed one, and runs there (see
# VELMORAX_INSTALLED_ISSUE in velmorax(6)).
prefix=$(dirname "$(dirname "$(readlink -f "$0")")")
VELMORAX_INSTALLED_ISSUE="$prefix/share/velmorax/issue" exec "$prefix/libexec/velmorax/velmorax" "$@"
