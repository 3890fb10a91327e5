# What the wine tests share. need_windows_reader BUILD ends the calling test
# as skipped unless the Windows reader of BUILD and wine are there (BUILD
# need not exist: a `make build` alone makes no Windows build folder); then
# WINDOWS is BUILD as an absolute path, WINE runs a program in its headless
# wine prefix, WINE_PICTURES is the Windows user's Pictures folder there, and
# WINE_WINDOWED runs a program in the prefix for windows
# (VELMORAX_WINE_DISPLAY names the display).
need_windows_reader() {
  if [ ! -f "$1/velmorax.exe" ]; then
    echo "skipped: no Windows build in $1 (make windows)"
    exit 77
  fi
  if ! command -v wine >/dev/null 2>&1; then
    echo "skipped: wine is not installed (packages wine and wine64)"
    exit 77
  fi
  WINDOWS=$(cd "$1" && pwd)
  WINE="sh $(cd "$(dirname "$0")/../.." && pwd)/tools/windows/wine.sh $WINDOWS/wine"
  WINE_WINDOWED="sh $(cd "$(dirname "$0")/../.." && pwd)/tools/windows/wine.sh $WINDOWS/wine-windowed"
  WINE_PICTURES="$WINDOWS/wine-home/Pictures"
}
