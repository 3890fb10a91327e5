# What the wine tests share. need_windows_reader BUILD ends the calling test
# as skipped unless the Windows reader of BUILD and wine are there; then
# WINE runs a program in BUILD's wine prefix, and WINE_PICTURES is the
# Windows user's Pictures folder there.
need_windows_reader() {
  if [ ! -f "$1/velmorax.exe" ]; then
    echo "skipped: no Windows build in $1 (make windows)"
    exit 77
  fi
  if ! command -v wine >/dev/null 2>&1; then
    echo "skipped: wine is not installed (packages wine and wine64)"
    exit 77
  fi
  WINE="sh $(cd "$(dirname "$0")/../.." && pwd)/tools/windows/wine.sh $1/wine"
  WINE_PICTURES="$1/wine-home/Pictures"
}
