#!/usr/bin/env bash
# KOBA decoding next to libFLAC decoding on the same audio, both in one process
# (koba_flac_bench: from memory into an interleaved 16-bit buffer), several repetitions, medians
# and the ratio. Input: a 16-bit stereo WAV, by default about 10 minutes of real drum recordings
# (bench/make-drum-loop.py).
#   bench/compare-flac.sh [file.wav] [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/release}
runs=5
in=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    *) in=$1; shift ;;
  esac
done
if [ ! -x "$build/benchmarks/koba_flac_bench" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVORIN_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target koba_flac_bench >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "$in" ]; then
  bench/make-drum-loop.py "$work/in.wav" --seconds 600 >/dev/null
  in="$work/in.wav"
fi

"$build/benchmarks/koba_flac_bench" --wav "$in" --benchmark_repetitions="$runs" --benchmark_min_time=1 \
  --benchmark_format=json 2>/dev/null | python3 -c '
import json, statistics, sys
runs = json.load(sys.stdin)["benchmarks"]
def median(name, key):
    return statistics.median(b[key] for b in runs if b["name"].startswith(name) and b.get("run_type") == "iteration")
koba, flac = median("KOBADecode", "frames/s"), median("FLACDecode", "frames/s")
print("KOBA decoding:    %6.1f M frames/s (compression %.2f)" % (koba / 1e6, median("KOBADecode", "ratio")))
print("libFLAC decoding: %6.1f M frames/s (compression %.2f)" % (flac / 1e6, median("FLACDecode", "ratio")))
print("ratio KOBA / libFLAC: %.2f (medians of %d repetitions, same process, same audio)" % (koba / flac, len([b for b in runs if b["name"].startswith("KOBADecode") and b.get("run_type") == "iteration"])))
'
