#!/usr/bin/env bash
# Opens every dialog of the program in a private X server, pictures each and drives it with real
# keys and clicks: the Tab order, the default button (Return) and Escape are checked by what the
# dialog answers.
#   tools/dialog-screenshots.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
out="${2:-$root/docs/dialogs}"
preview="$build/tools/dialog-preview"
[ -x "$preview" ] || preview="$build/dialog-preview"
[ -x "$preview" ] || { echo "dialog-preview is not built in $build" >&2; exit 1; }
for tool in Xvfb xdotool import convert; do
  command -v "$tool" > /dev/null || { echo "$tool is needed" >&2; exit 1; }
done
scratch="$(mktemp -d)"
# The window library turns SIGTERM into a quit request that a dialog does not answer: the
# previews are ended with SIGKILL.
# Each step of the clean-up on its own: under set -e a failing kill would end the trap early and
# leave the X server running.
trap 'kill -9 "${pid:-0}" 2> /dev/null || true; kill "${xpid:-0}" 2> /dev/null || true; rm -rf "$scratch"' EXIT
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp -noreset 2> /dev/null &
xpid=$!
read -r -u "$fd" number
export DISPLAY=":$number" HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" SDL_AUDIODRIVER=dummy
export SKARV_BACKEND=sdl ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
mkdir -p "$out"
failures=0

# start NAME TITLE: runs the dialog and waits for its window.
start() {
  "$preview" "$1" > "$scratch/answer" 2> "$scratch/errors" &
  pid=$!
  window=""
  for _ in $(seq 100); do
    window="$(xdotool search --onlyvisible --name "^$2\$" 2> /dev/null | head -1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "$1: no window \"$2\"" >&2; cat "$scratch/errors" >&2; return 1; }
  sleep 0.8
}

# shot FILE: the dialog's window cut out of the screen.
shot() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root "$scratch/screen.png"
  convert "$scratch/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$1"
}

# keys KEY...: real key presses, a little apart.
keys() {
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.25
  done
}

# click X Y: a real click at a point of the window's content.
click() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
  sleep 0.3
}

# expect NAME ANSWER: the dialog closed (waited for with a bound) and answered so.
expect() {
  for _ in $(seq 50); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2> /dev/null; then
    kill -9 "$pid"
    echo "FAIL $1: still open (wanted \"$2\")" >&2
    failures=$((failures + 1))
  elif [ "$(cat "$scratch/answer")" != "$2" ]; then
    echo "FAIL $1: answered \"$(cat "$scratch/answer")\", wanted \"$2\"" >&2
    failures=$((failures + 1))
  else
    echo "ok   $1: $2"
  fi
  wait "$pid" 2> /dev/null || true
}

# Export settings: focus starts on the rate; Tab goes to the depth, OK, then Cancel.
start export "Export Settings"
shot export-settings.png
keys Return
expect "export: Return" "export 44100 16"
start export "Export Settings"
keys Tab Tab space
expect "export: two Tabs reach OK" "export 44100 16"
start export "Export Settings"
keys Tab Tab Tab space
expect "export: three Tabs reach Cancel" "export cancelled"
start export "Export Settings"
keys Down Return
expect "export: Down picks the next rate" "export 48000 16"
start export "Export Settings"
keys Down Up Up Tab Down Return
expect "export: Up and Down on the rate, Tab, Down on the depth" "export 22050 24"

# Convert sample format: OK is off for the sample's own format, so Return does nothing.
start sample-format "Convert Sample Format"
shot convert-sample-format.png
keys Return Escape
expect "sample format: Return while OK is off does nothing, Escape" "convert cancelled"
start sample-format "Convert Sample Format"
keys Tab Tab space
expect "sample format: Tab passes the disabled OK, two Tabs reach Cancel" "convert cancelled"

# Convert to mono: the radio group has the focus; OK and Cancel follow it.
start mono "Convert to Mono"
shot convert-to-mono.png
keys Return
expect "mono: Return takes Mix" "mono 756"
start mono "Convert to Mono"
keys Tab Tab space
expect "mono: two Tabs reach Cancel" "mono cancelled"

# Loop information: Escape is not the dialog's, Return closes it.
start loop-info "Loop Information"
shot loop-information.png
keys Escape Return
expect "loop information: Escape then Return" "loop information closed"

# No length specified: digits only, OK once the count is at least 1.
start no-length "Tavorin"
shot no-length-specified.png
keys 1 a 2 Return
expect "no length: 1 a 2 Return" "bars 12 accepted"
start no-length "Tavorin"
keys 0 Return Escape
expect "no length: 0 Return Escape" "bars 0 cancelled"

# Select active channels: OK and Cancel take the Tab order; a click checks a pair.
start channels "Select Active Channels"
shot select-active-channels.png
keys Return
expect "channels: Return" "pairs 1 0 0 0 0 0 0 0"
start channels "Select Active Channels"
click 40 32
keys Tab Tab space
expect "channels: click the second pair, Tab to Cancel" "pairs 1 0 0 0 0 0 0 0"
start channels "Select Active Channels"
click 40 32
keys Return
expect "channels: click the second pair, Return" "pairs 1 1 0 0 0 0 0 0"

# About: the credits scroll in; the box has no keys of its own and is closed by its program.
start about "About Tavorin.*"
sleep 3
shot about.png
kill -9 "$pid"
wait "$pid" 2> /dev/null || true

# Preferences: clicks on the first and fourth options; the clicked option keeps the keyboard, so
# Space turns it back, and Tab (no other control of this page takes the focus) leaves it there for
# the next Space. The Audio page by its tab; Escape closes.
start preferences "Preferences"
shot preferences-general.png
click 35 62
click 35 136
keys space Tab space
click 75 14
sleep 0.5
shot preferences-audio.png
keys Escape
expect "preferences: click the first and fourth options, Space, Tab, Space, Escape" "options 1 0 0 1"

echo "pictures in $out"
exit "$failures"
