#!/usr/bin/env bash
# A per-slice WAV export next to sox writing the same cuts, whole process against whole process:
# `loopctl export --per-slice` (open, analysis, every slice rendered and written as a safe file,
# the disk flushed once at the end) against one `sox` process cutting the input at the same
# slice starts into as many WAV files (`trim ... : newfile : ...`, no flush). Each into an empty
# folder on the same disk, interleaved runs, medians of wall and CPU time. The same for the input
# twice over (twice the slices), for the growth; then both again into their full folders (ours
# with Replace All: the new files flushed in groups before each takes its old one's name; sox
# truncating each old file and writing it anew), and the calls that touch the folder and the
# disk, counted by strace.
# Input: a 16-bit stereo WAV, by default about 10 minutes of real drum recordings
# (bench/make-drum-loop.py).
#   bench/compare-sox-export.sh [file.wav] [--runs N] [--sensitivity S]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/release}
runs=5
sensitivity=40
in=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --sensitivity) sensitivity=$2; shift 2 ;;
    *) in=$1; shift ;;
  esac
done
if [ ! -x "$build/tools/loopctl" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVORIN_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target loopctl arkel pelvo vindel >/dev/null
fi
loopctl=$build/tools/loopctl
# Beside the outputs, on the disk the export writes to.
work=$(mktemp -d "${TMPDIR:-/tmp}/compare-sox-export.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ -z "$in" ]; then
  bench/make-drum-loop.py "$work/in.wav" --seconds 600 >/dev/null
  in="$work/in.wav"
fi
sox "$in" "$in" "$work/twice.wav"

# sox's arguments: the same cuts, from each slice start to the next (the last to the end).
cuts() {
  "$loopctl" slices "$1" --sensitivity "$sensitivity" | python3 -c '
import subprocess, sys
source, out = sys.argv[1], sys.argv[2]
starts = [int(line) for line in sys.stdin]
frames = int(subprocess.check_output(["soxi", "-s", source]))
ends = starts[1:] + [frames]
args = ["sox", source, out, "trim", "%ds" % starts[0], "%ds" % (ends[0] - starts[0])]
for start, end in zip(starts[1:], ends[1:]):
    args += [":", "newfile", ":", "trim", "0", "%ds" % (end - start)]
sys.stdout.write("\0".join(args))
' "$1" "$2"
}
cuts "$in" "$work/sox-once/S.wav" > "$work/sox-once.args"
cuts "$work/twice.wav" "$work/sox-twice/S.wav" > "$work/sox-twice.args"

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
# timed NAME COMMAND...: one run into an empty folder $work/NAME, wall and CPU appended to NAME.runs.
timed() {
  local name=$1
  shift
  rm -rf "${work:?}/$name"
  mkdir -p "$work/$name"
  sync
  /usr/bin/time -f '%e %U %S' -o "$work/t" "$@" > /dev/null 2>&1
  awk '{print $1, $2 + $3}' "$work/t" >> "$work/$name.runs"
}
export_args=(--per-slice --sensitivity "$sensitivity")
for _ in $(seq "$runs"); do
  timed ours-once "$loopctl" export "$in" "$work/ours-once/D.wav" "${export_args[@]}"
  timed sox-once xargs -0 -a "$work/sox-once.args" sh -c '"$0" "$@"'
  timed ours-twice "$loopctl" export "$work/twice.wav" "$work/ours-twice/D.wav" "${export_args[@]}"
  timed sox-twice xargs -0 -a "$work/sox-twice.args" sh -c '"$0" "$@"'
  # Replace All over the files of the run before.
  sync
  /usr/bin/time -f '%e %U %S' -o "$work/t" "$loopctl" export "$in" "$work/ours-once/D.wav" "${export_args[@]}" \
    --yes > /dev/null 2>&1
  awk '{print $1, $2 + $3}' "$work/t" >> "$work/ours-replace.runs"
  sync
  /usr/bin/time -f '%e %U %S' -o "$work/t" xargs -0 -a "$work/sox-once.args" sh -c '"$0" "$@"' > /dev/null 2>&1
  awk '{print $1, $2 + $3}' "$work/t" >> "$work/sox-replace.runs"
done
files() { find "$work/$1" -type f | wc -l; }
[ "$(files ours-once)" = "$(files sox-once)" ] || { echo "compare-sox-export: file counts differ"; exit 1; }
col() { awk -v c="$1" '{print $c}' "$work/$2.runs" | median; }
report() {
  printf '%-32s %5d files %8.1f MiB  %6.3f s wall %6.3f s CPU\n' "$1" "$(files "$2")" \
    "$(du -sm "$work/$2" | cut -f1)" "$(col 1 "$3")" "$(col 2 "$3")"
}
report "loopctl export --per-slice" ours-once ours-once
report "sox, the same cuts" sox-once sox-once
report "loopctl export, twice the slices" ours-twice ours-twice
report "sox, twice the slices" sox-twice sox-twice
report "loopctl export, Replace All" ours-once ours-replace
report "sox over its own files" sox-once sox-replace
printf 'ratio ours / sox, wall (medians of %d interleaved runs): %.2f once, %.2f twice\n' "$runs" \
  "$(echo "$(col 1 ours-once) / $(col 1 sox-once)" | bc -l)" "$(echo "$(col 1 ours-twice) / $(col 1 sox-twice)" | bc -l)"
printf 'ratio ours / sox into the full folder, wall: %.2f\n' \
  "$(echo "$(col 1 ours-replace) / $(col 1 sox-replace)" | bc -l)"
printf 'growth, twice the slices / once, wall: ours %.2f, sox %.2f\n' \
  "$(echo "$(col 1 ours-twice) / $(col 1 ours-once)" | bc -l)" "$(echo "$(col 1 sox-twice) / $(col 1 sox-once)" | bc -l)"
if command -v strace > /dev/null; then
  calls="fsync fdatasync syncfs getdents64 rename renameat2"
  for name in once replace twice; do
    source=$in
    [ $name = twice ] && source=$work/twice.wav
    [ $name = replace ] || { rm -rf "$work/trace" && mkdir "$work/trace"; }
    strace -f -qq -c -o "$work/calls" -e trace="${calls// /,}" \
      "$loopctl" export "$source" "$work/trace/D.wav" "${export_args[@]}" --yes > /dev/null 2>&1
    printf 'calls, %s (%d files): %s\n' "$name" "$(files trace)" \
      "$(awk -v names="$calls" 'BEGIN {split(names, n, " "); for (i in n) want[n[i]] = 1}
        ($NF in want) {printf "%s %s  ", $NF, $4}' "$work/calls")"
  done
fi
