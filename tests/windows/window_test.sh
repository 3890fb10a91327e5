#!/bin/sh
# The Windows reader of the zip in a real window: under wine on Xvfb, it
# opens its window, reads keys sent to it, ends normally after the exit box,
# and keeps the window's settings in the Windows user's application data.
#
#   window_test.sh WINDOWS_BUILD
# Exit 77 (skipped) when the Windows build, wine, Xvfb or xdotool is missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_support.sh"
need_windows_reader "$1"
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

scratch=$(mktemp -d)
xvfb=""
reader=""
# The reader's run ends by itself within its time limit.
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  if [ -n "$reader" ]; then wait "$reader" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
display=":$(cat "$scratch/display")"

settings="$WINDOWS/wine-windowed/drive_c/users/$(id -un)/AppData/Roaming/velmorax/window.cfg"
rm -f "$settings"
# The reader as the zip brings it, in its own velmorax/ folder.
mkdir "$scratch/issue"
unzip -q "$WINDOWS/velmorax-windows.zip" -d "$scratch/issue"
(cd "$scratch/issue/velmorax" && VELMORAX_WINE_DISPLAY=$display timeout 120 $WINE_WINDOWED "$scratch/issue/velmorax/velmorax.exe" NOSOUND \
  >"$scratch/out" 2>&1; echo $? >"$scratch/code") &
reader=$!

window=""
for _ in $(seq 1 600); do
  window=$(DISPLAY=$display xdotool search --name '^Velmorax$' 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window named Velmorax appeared"; cat "$scratch/out"; exit 1; }
# Past the title, the exit box, its yes; no window manager gives the focus.
DISPLAY=$display xdotool windowfocus "$window" 2>/dev/null || true
for key in Return Escape i; do
  sleep 1
  DISPLAY=$display xdotool key --window "$window" $key 2>/dev/null
done
for _ in $(seq 1 1200); do [ -f "$scratch/code" ] && break; sleep 0.1; done
failed=0
if [ "$(cat "$scratch/code" 2>/dev/null)" != 0 ]; then
  echo "the reader did not end normally (exit code $(cat "$scratch/code" 2>/dev/null || echo none)):"
  cat "$scratch/out"
  failed=1
fi
if ! grep -q '^fullscreen=0$' "$settings" 2>/dev/null; then
  printf '%s\n' "no window settings in %APPDATA%\\velmorax\\window.cfg"
  failed=1
fi
if [ "$failed" = 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; fi
exit "$failed"
