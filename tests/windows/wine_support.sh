# What the wine tests share: a wine prefix of the build folder's own, made
# once (two tests making it at the same time would spoil it), and wine
# without a display or its debug chatter. Its home is a folder of the build
# as well, so the Windows user's Pictures folder, which wine links to the
# home's, is WINE_PICTURES and never the real user's.

# Ends the calling test as skipped unless the Windows reader and wine are there.
need_windows_reader() {
  if [ ! -f "$1/velmorax.exe" ]; then
    echo "skipped: no Windows build in $1 (make windows)"
    exit 77
  fi
  if ! command -v wine >/dev/null 2>&1; then
    echo "skipped: wine is not installed (packages wine and wine64)"
    exit 77
  fi
  WINEPREFIX="$1/wine"
  WINEDEBUG=-all
  HOME="$1/wine-home"
  WINE_PICTURES="$HOME/Pictures"
  export WINEPREFIX WINEDEBUG HOME
  unset DISPLAY WAYLAND_DISPLAY XDG_PICTURES_DIR XDG_CONFIG_HOME
  (
    flock 9
    mkdir -p "$WINE_PICTURES"
    [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
  ) 9>"$1/wine.lock"
}
