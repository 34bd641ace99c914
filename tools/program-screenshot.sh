#!/usr/bin/env bash
# Makes the README's screenshot: Tavorin on a drum loop in a private X server, the hint
# alert of a first start answered, the sensitivity at 55, two bars, the window cut out of the screen.
#   tools/program-screenshot.sh [PROGRAM] [OUT.png]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/release/app/tavorin}"
out="${2:-$root/docs/tavorin.png}"
for tool in Xvfb xdotool import convert sox bc; do
  command -v "$tool" > /dev/null || { echo "$tool is needed" >&2; exit 1; }
done
scratch="$(mktemp -d)"
trap 'kill "${pid:-0}" "${xpid:-0}" 2> /dev/null || true; rm -rf "$scratch"' EXIT
loop="$scratch/Drum Loop.wav"
# Two bars of a break at 100 BPM played on a real kit: every hit is placed at its sixteenth and
# the hits are mixed.
kit=/usr/share/hydrogen/data/drumkits/VariBreaks
[ -d "$kit" ] || { echo "$kit is needed (hydrogen-drumkits)" >&2; exit 1; }
sixteenth=0.15
hits=()
place() { # sound, sixteenth from the start
  local placed="$scratch/hit${#hits[@]}.wav"
  sox -R "$kit/$1.flac" -r 44100 -c 2 -b 16 "$placed" pad "$(echo "$2 * $sixteenth" | bc -l)"
  hits+=(-v 0.5 "$placed")
}
for bar in 0 16; do
  for step in 0 2 4 6 8 10 12; do place "VP Hat 1 Cl" $((bar + step)); done
  place "VP Hat 1 Op" $((bar + 14))
  place "VP Snare 1" $((bar + 4))
  place "VP Snare 2" $((bar + 12))
done
for step in 0 7 10 16 19 26 29; do place "VP Kick 1" "$step"; done
place "VP Snare 3" 31
sox -R -m "${hits[@]}" "$loop" trim 0 "$(echo "32 * $sixteenth" | bc -l)" gain -n -1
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
sleep 1
# Two bars in the loop length field, so that the slices and the loop's tempo show.
xdotool mousemove --window "$window" 505 41 click --repeat 2 1
xdotool type 2
xdotool key Return
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$window")"
mkdir -p "$(dirname "$out")"
import -window root "$scratch/screen.png"
# The window's content with its menu bar.
convert "$scratch/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "$out"
