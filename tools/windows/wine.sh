#!/bin/sh
# Runs a Windows program under wine, headless and without wine's debug
# chatter, in a wine prefix of the build's own:
#
#   tools/windows/wine.sh PREFIX PROGRAM [ARGUMENTS]
#
# PREFIX is made on first use, once, under a lock (two wines making it at
# the same time would spoil it). Its home is PREFIX-home, so the Windows
# user's folders, which wine links to the home's (Pictures among them), are
# the build's and never the real user's. Without a display, unless
# VELMORAX_WINE_DISPLAY names one: wine keeps one desktop process per prefix,
# which can show windows only if the prefix's first program had a display,
# so a prefix is either headless or windowed, never both at once.
set -eu
prefix=$1
shift
WINEPREFIX=$prefix
WINEDEBUG=-all
HOME=$prefix-home
export WINEPREFIX WINEDEBUG HOME
unset DISPLAY WAYLAND_DISPLAY XDG_PICTURES_DIR XDG_CONFIG_HOME
if [ -n "${VELMORAX_WINE_DISPLAY:-}" ]; then
  DISPLAY=$VELMORAX_WINE_DISPLAY
  export DISPLAY
fi
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$HOME/Pictures"
    wineboot -i >/dev/null 2>&1
  fi
) 9>"$prefix.lock"
exec wine "$@"
