#!/usr/bin/env bash
# bench/compare-sox-rate.sh [--speed | --quality]
# Speed: converts the same 10-minute stereo 16-bit drum loop 44.1 -> 48 kHz and 96 -> 44.1 kHz with
# Convert Sample Format (document_processing_bench, both passes) and with sox as a whole process
# (`rate`, its default quality, and `rate -v`), and prints frames per second of the source for
# each. Quality: the converter's figures (THD+N, error against the exact sine, frequency error,
# gain at the top of the band, passband ripple, alias or image rejection, a tone folded back) next
# to `sox rate` and `sox rate -v`. Both without an option.
set -euo pipefail
cd "$(dirname "$0")/.."
speed=1 quality=1
case "${1:-}" in
  --speed) quality=0 ;;
  --quality) speed=0 ;;
  "") ;;
  *) echo "usage: $0 [--speed | --quality]" >&2; exit 2 ;;
esac
build=${BUILD:-build/release}
runs=${RUNS:-5}
command -v sox >/dev/null || { echo "compare-sox-rate: sox is not installed (scripts/install-deps)"; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVORIN_TESTS=OFF -DTAVORIN_BENCH=ON >/dev/null
cmake --build "$build" --target document_processing_bench >/dev/null
bench="$build/benchmarks/document_processing_bench"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Best of several runs of a whole sox process reading raw frames and writing a WAV to /dev/null.
sox_rate() { # from to quality...
  local from=$1 to=$2 raw="$work/loop$1.raw"
  shift 2
  local best="" start elapsed
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    sox -V1 -t s16 -r "$from" -c 2 "$raw" -t wav /dev/null rate "$@" "$to"
    elapsed=$(( $(date +%s%N) - start ))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
  awk -v f="$(( $(stat -c %s "$raw") / 4 ))" -v ns="$best" 'BEGIN { printf "%.1f", f * 1e3 / ns }'
}

# Best of the benchmark's repetitions, in millions of frames per second.
ours() { # benchmark name
  "$bench" --benchmark_filter="^$1\$" --benchmark_repetitions="$runs" --benchmark_format=json 2>"$work/bench.err" \
    | python3 -c 'import json,sys; print("%.1f" % (max(b["frames/s"] for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type") == "iteration") / 1e6))'
}

if [ "$speed" = 1 ]; then
  printf '%-16s %10s %12s %22s %16s %16s\n' "conversion" "sox rate" "sox rate -v" "Convert Sample Format" "its two passes" \
    "/ sox rate"
  for pair in "44100 48000" "96000 44100"; do
    set -- $pair
    "$bench" --write-raw "$work/loop$1.raw" "$1"
    soxDefault=$(sox_rate "$1" "$2")
    soxVeryHigh=$(sox_rate "$1" "$2" -v)
    whole=$(ours "ConvertSampleFormat/${1}To${2}/real_time")
    passes=$(ours "ConversionPasses/${1}To${2}/real_time")
    printf '%-16s %10s %12s %22s %16s %15sx\n' "$1 -> $2" "$soxDefault" "$soxVeryHigh" "$whole" "$passes" \
      "$(awk -v a="$whole" -v b="$soxDefault" 'BEGIN { printf "%.2f", a / b }')"
    rm -f "$work/loop$1.raw"
  done
  echo "(millions of source frames per second, best of $runs)"
fi
if [ "$quality" = 1 ]; then
  [ "$speed" = 1 ] && echo
  "$bench" --quality
fi
