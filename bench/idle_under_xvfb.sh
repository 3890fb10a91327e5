#!/bin/sh
# How much processor time an idle magazine takes: a real window under Xvfb,
# with no input for ten seconds, on one of two screens:
#   SCREEN=menu   the background after the title (the default)
#   SCREEN=setup  the sound set-up's text screen of a first run, its cursor blinking
# at SCALE=1 or 2 times 640 x 480 (default 1).
# Usage: [SCREEN=setup|menu] [SCALE=1|2] bench/idle_under_xvfb.sh [BUILD_FOLDER]
set -eu
build=$(readlink -f "${1:-build}")
screen=${SCREEN:-menu}
scale=${SCALE:-1}
case "$screen" in setup|menu) ;; *) echo "idle: SCREEN is setup or menu"; exit 1 ;; esac
case "$scale" in 1|2) ;; *) echo "idle: SCALE is 1 or 2"; exit 1 ;; esac
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "idle: $tool is missing (apt-get install xvfb xdotool)"; exit 1; }
done
scratch=$(mktemp -d)
# A display of this run's own, away from the ones the tests take.
number=$((1000 + $$ % 500))
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
display=:$number
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
reader=""
trap 'kill $reader $xvfb 2>/dev/null || true; rm -rf "$scratch"' EXIT
sleep 1
cp "$build/issue/VELMORAX.DAT" "$scratch/"
cd "$scratch"
if [ "$screen" = setup ]; then
  # A first run with sound: the set-up screen waits for its first answer.
  DISPLAY=$display VELMORAX_AUDIO=none VELMORAX_SCALE=$scale XDG_CONFIG_HOME=$scratch "$build/velmorax" >/dev/null 2>&1 &
  reader=$!
  sleep 3
else
  DISPLAY=$display VELMORAX_AUDIO=none VELMORAX_SCALE=$scale XDG_CONFIG_HOME=$scratch "$build/velmorax" NOSOUND >/dev/null 2>&1 &
  reader=$!
  sleep 2
  DISPLAY=$display xdotool search --sync --class '^velmorax$' windowactivate --sync key Return >/dev/null 2>&1 || true
  sleep 2
fi
ticks() { awk '{print $14 + $15}' "/proc/$reader/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep 10
after=$(ticks)
used=$(( (after - before) * 1000 / hz ))
echo "idle ($screen, scale $scale): $used ms of processor time in 10000 ms ($((used / 100)).$((used % 100 / 10))% of one core)"
