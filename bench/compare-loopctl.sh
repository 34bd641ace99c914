#!/usr/bin/env bash
# Opens a long stereo WAV into a loop document with analysis (`loopctl slices`, the whole
# process: reading, drawing copies, analysis) next to aubioonset on the same file, and reports
# loopctl's peak memory against the size of the decoded sample.
#   bench/compare-loopctl.sh [sound file]   (default: 10 minutes of the synthetic drum loop)
# Uses a release build in build/release (made by scripts/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
if [ ! -x "$build/tools/loopctl" ] || [ ! -x "$build/benchmarks/engine_bench" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVORIN_TESTS=OFF >/dev/null
  cmake --build "$build" --target loopctl engine_bench >/dev/null
fi
loopctl="$build/tools/loopctl"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ $# -ge 1 ]; then
  in="$1"
else
  "$build/benchmarks/engine_bench" --write-loop "$work/loop.raw"
  sox -t raw -b 16 -e signed-integer -r 44100 -c 2 "$work/loop.raw" "$work/one.wav"
  # The 8-second loop 75 times: 10 minutes.
  sox "$work/one.wav" "$work/in.wav" repeat 74
  in="$work/in.wav"
fi
seconds=$(soxi -D "$in")
frames=$(soxi -s "$in")
channels=$(soxi -c "$in")
bits=$(soxi -b "$in")
# The document keeps 8- and 16-bit audio in 16 bits, deeper audio in 32-bit words.
bytes=$(( bits <= 16 ? 2 : 4 ))
decoded=$(( frames * channels * bytes ))

/usr/bin/time -f '%e %M' -o "$work/ours.time" "$loopctl" slices "$in" --sensitivity 50 > "$work/ours.txt"
read -r ours peak < "$work/ours.time"
start=$(date +%s.%N)
aubioonset -i "$in" > "$work/theirs.txt"
end=$(date +%s.%N)
theirs=$(echo "$end - $start" | bc -l)

printf 'audio: %.1f s, %d frames, %d channels, %d bits; decoded sample %.1f MB\n' "$seconds" "$frames" \
  "$channels" "$bits" "$(echo "$decoded / 1048576" | bc -l)"
printf 'loopctl slices: %.2f s wall, %d slices, peak memory %.1f MB (%.2f x the decoded sample)\n' "$ours" \
  "$(wc -l < "$work/ours.txt")" "$(echo "$peak / 1024" | bc -l)" "$(echo "$peak * 1024 / $decoded" | bc -l)"
printf 'aubioonset:     %.2f s wall, %d onsets\n' "$theirs" "$(wc -l < "$work/theirs.txt")"
printf 'ratio aubioonset / loopctl: %.1f\n' "$(echo "$theirs / $ours" | bc -l)"
