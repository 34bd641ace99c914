#!/usr/bin/env bash
# Makes the README's screenshot: Tavorin on a drum-like loop in a private X server, the hint
# alert of a first start answered, the sensitivity at 55, the window cut out of the screen.
#   tools/program-screenshot.sh [PROGRAM] [OUT.png]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/release/app/tavorin}"
out="${2:-$root/docs/tavorin.png}"
for tool in Xvfb xdotool import convert sox; do
  command -v "$tool" > /dev/null || { echo "$tool is needed" >&2; exit 1; }
done
scratch="$(mktemp -d)"
trap 'kill "${pid:-0}" "${xpid:-0}" 2> /dev/null || true; rm -rf "$scratch"' EXIT
loop="$scratch/Drum Loop.wav"
# Two bars of kick, snare and hats at 120 BPM.
sox -n -r 44100 -c 2 -b 16 "$scratch/kick.wav" synth 0.25 sine 90:40 fade 0 0.25 0.2 gain -3
sox -n -r 44100 -c 2 -b 16 "$scratch/snare.wav" synth 0.25 noise fade 0 0.25 0.22 gain -6
sox -n -r 44100 -c 2 -b 16 "$scratch/hat.wav" synth 0.25 noise gain -12 highpass 6000 fade 0 0.25 0.24
sox "$scratch/kick.wav" "$scratch/hat.wav" "$scratch/snare.wav" "$scratch/hat.wav" \
    "$scratch/kick.wav" "$scratch/kick.wav" "$scratch/snare.wav" "$scratch/hat.wav" "$scratch/bar.wav"
sox "$scratch/bar.wav" "$loop" repeat 1
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp -noreset 2> /dev/null &
xpid=$!
read -r -u "$fd" number
export DISPLAY=":$number" HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" SDL_AUDIODRIVER=dummy
"$program" "$loop" > /dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do
  xdotool search --onlyvisible --name "^Drum Loop$" > /dev/null 2>&1 && break
  sleep 0.2
done
sleep 2
# The first start's hint about the effects.
if [ "$(xdotool search --onlyvisible --name . 2> /dev/null | wc -l)" -gt 1 ]; then
  xdotool key Return
  sleep 1
fi
window="$(xdotool search --onlyvisible --name "^Drum Loop$" | head -1)"
xdotool key 5
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$window")"
mkdir -p "$(dirname "$out")"
import -window root "$scratch/screen.png"
# The window's content with its menu bar.
convert "$scratch/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "$out"
