#!/usr/bin/env bash
# Times Tavorin's transient analysis next to aubioonset on the same audio and prints the ratio.
#   bench/compare-onsets.sh [sound file]   (default: the synthetic 4-bar drum loop, repeated)
# Uses a release build in build/release (made by scripts/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
if [ ! -x "$build/benchmarks/engine_bench" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVORIN_TESTS=OFF >/dev/null
  cmake --build "$build" --target engine_bench >/dev/null
fi
bench="$build/benchmarks/engine_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ $# -ge 1 ]; then
  sox "$1" -b 16 -e signed-integer -r 44100 -c 2 "$work/in.wav"
else
  "$bench" --write-loop "$work/loop.raw"
  sox -t raw -b 16 -e signed-integer -r 44100 -c 2 "$work/loop.raw" "$work/one.wav"
  # Sixteen passes of the loop (about two minutes) so that start-up costs do not dominate.
  sox "$work/one.wav" "$work/in.wav" repeat 15
fi
sox "$work/in.wav" -t raw -b 16 -e signed-integer -r 44100 -c 2 "$work/in.raw"
seconds=$(soxi -D "$work/in.wav")

read -r ours slices < <("$bench" --analyze-seconds "$work/in.raw" --rate 44100 --channels 2)
start=$(date +%s.%N)
onsets=$(aubioonset -i "$work/in.wav" | wc -l)
end=$(date +%s.%N)
theirs=$(echo "$end - $start" | bc -l)

printf 'audio: %.1f s\n' "$seconds"
printf 'tavorin analysis: %.4f s CPU, %d slices (%.3f ms per second of audio)\n' "$ours" "$slices" \
  "$(echo "$ours * 1000 / $seconds" | bc -l)"
printf 'aubioonset:       %.4f s wall, %d onsets\n' "$theirs" "$onsets"
printf 'ratio aubioonset / tavorin: %.1f\n' "$(echo "$theirs / $ours" | bc -l)"
