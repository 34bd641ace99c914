#!/usr/bin/env bash
# Decodes the same 30-second stereo 16-bit drum loop with KOBA (formats_koba_bench) and with
# flac -d, and prints both rates in frames per second and their ratio (KOBA / flac).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/release}
runs=${RUNS:-15}
command -v flac >/dev/null || { echo "compare-flac: flac is not installed (scripts/install-deps)"; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVORIN_TESTS=OFF >/dev/null
cmake --build "$build" --target formats_koba_bench >/dev/null
bench="$build/benchmarks/formats_koba_bench"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-wav "$work/loop.wav"
flac -s -f -o "$work/loop.flac" "$work/loop.wav"
frames=$(( ($(stat -c %s "$work/loop.wav") - 44) / 4 ))

# Best of several runs on each side, so that other work on the machine counts as little as
# possible. flac: one whole process per run, output discarded.
best=""
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  flac -s -d -c "$work/loop.flac" >/dev/null
  elapsed=$(( $(date +%s%N) - start ))
  if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
done
flac_rate=$(awk -v f="$frames" -v ns="$best" 'BEGIN { printf "%.0f", f * 1e9 / ns }')

koba_rate=$("$bench" --benchmark_filter='^Decode/Stereo16$' --benchmark_repetitions="$runs" \
    --benchmark_format=json 2>/dev/null \
  | python3 -c 'import json,sys; print("%.0f" % max(b["frames/s"] for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type") == "iteration"))')

echo "frames:            $frames (stereo, 16-bit, 44.1 kHz)"
echo "flac -d:           $flac_rate frames/s"
echo "KOBA fast decoder: $koba_rate frames/s"
awk -v k="$koba_rate" -v f="$flac_rate" 'BEGIN { printf "ratio KOBA/flac:   %.2f\n", k / f }'
