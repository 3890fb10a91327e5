#!/bin/sh
# How much processor time an idle magazine takes: a real window under Xvfb,
# on the background after the title, with no input for ten seconds.
# Usage: bench/idle_under_xvfb.sh [BUILD_FOLDER]
set -eu
build=$(readlink -f "${1:-build}")
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "idle: $tool is missing (apt-get install xvfb xdotool)"; exit 1; }
done
scratch=$(mktemp -d)
display=:$((90 + $$ % 100))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $reader $xvfb 2>/dev/null || true; rm -rf "$scratch"' EXIT
sleep 1
cp "$build/issue/VELMORAX.DAT" "$scratch/"
cd "$scratch"
DISPLAY=$display VELMORAX_AUDIO=none "$build/velmorax" NOSOUND >/dev/null 2>&1 &
reader=$!
sleep 2
DISPLAY=$display xdotool search --sync --name Velmorax windowactivate --sync key Return >/dev/null 2>&1 || true
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$reader/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep 10
after=$(ticks)
echo "idle: $(( (after - before) * 1000 / hz )) ms of processor time in 10000 ms ($(( (after - before) * 100 * 100 / (hz * 10) / 100 )).$(( (after - before) * 100 * 100 / (hz * 10) % 100 ))% of one core)"
