#!/usr/bin/env bash
# Tavorin's transient analysis next to aubioonset on the same WAV file, whole process against
# whole process: `loopctl slices` (reading the file as the program does, analysis, active
# slices) and `aubioonset -i`. Each side runs several times; the medians of wall time, CPU time
# (user + system) and peak memory are printed with the ratios, and what each side found.
# With --idle S each run of either side starts after S seconds of rest: a cold process, whose
# fresh memory a virtual machine's host may have taken back in the meantime.
#   bench/compare-onsets.sh [sound file] [--runs N] [--sensitivity S] [--idle S]
# Default input: about 10 minutes of real drum recordings (bench/make-drum-loop.py).
# Uses a release build in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
sensitivity=50
idle=0
in=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --sensitivity) sensitivity=$2; shift 2 ;;
    --idle) idle=$2; shift 2 ;;
    *) in=$1; shift ;;
  esac
done
build=build/release
if [ ! -x "$build/tools/loopctl" ] || [ ! -x "$build/benchmarks/analysis_aubio_bench" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVORIN_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target loopctl analysis_aubio_bench >/dev/null
fi
loopctl="$build/tools/loopctl"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -z "$in" ]; then
  hits=$(bench/make-drum-loop.py "$work/in.wav" --seconds 600)
  in="$work/in.wav"
  echo "input: real drum loop, $hits hits written"
fi
seconds=$(soxi -D "$in")
frames=$(soxi -s "$in")
channels=$(soxi -c "$in")
bits=$(soxi -b "$in")
bytes=$(( bits <= 16 ? 2 : 4 ))
decoded=$(( frames * channels * bytes ))

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# One line per run: wall, user + system CPU, peak KiB.
for i in $(seq "$runs"); do
  sleep "$idle"
  /usr/bin/time -f '%e %U %S %M' -o "$work/t" "$loopctl" slices "$in" --sensitivity "$sensitivity" > "$work/ours.txt"
  awk '{print $1, $2 + $3, $4}' "$work/t" >> "$work/ours.runs"
  sleep "$idle"
  /usr/bin/time -f '%e %U %S %M' -o "$work/t" aubioonset -i "$in" > "$work/theirs.txt"
  awk '{print $1, $2 + $3, $4}' "$work/t" >> "$work/theirs.runs"
done
col() { awk -v c="$1" '{print $c}' "$2" | median; }
ow=$(col 1 "$work/ours.runs"); oc=$(col 2 "$work/ours.runs"); om=$(col 3 "$work/ours.runs")
tw=$(col 1 "$work/theirs.runs"); tc=$(col 2 "$work/theirs.runs"); tm=$(col 3 "$work/theirs.runs")

# Both in one process on the same frames (16-bit stereo), CPU time, interleaved repetitions.
sox "$in" -b 16 -c 2 "$work/in16.wav"
"$build/benchmarks/analysis_aubio_bench" --wav "$work/in16.wav" --sensitivity "$sensitivity" \
  --benchmark_repetitions="$runs" --benchmark_enable_random_interleaving=true --benchmark_min_time=0.5 \
  --benchmark_format=json 2>/dev/null > "$work/inprocess.json"
read -r ours ourswall onepass theirs found onsets < <(python3 -c '
import json, statistics, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
def median(name, key):
    return statistics.median(b[key] for b in runs if b["name"].startswith(name))
print(median("TavorinAnalyse", "cpu_time"), median("TavorinAnalyse", "real_time"), median("TavorinOnePass", "cpu_time"),
      median("AubioOnset", "cpu_time"), int(median("TavorinAnalyse", "found")), int(median("AubioOnset", "found")))' "$work/inprocess.json")

printf 'audio: %.1f s, %d frames, %d channels, %d bits; decoded sample %.1f MiB; %d runs, medians\n' \
  "$seconds" "$frames" "$channels" "$bits" "$(echo "$decoded / 1048576" | bc -l)" "$runs"
[ "$idle" = 0 ] || echo "each run after ${idle} s of rest"
printf 'loopctl slices:  %6.3f s wall %6.3f s CPU, peak %6.1f MiB (%.2f x decoded), %d active slices at sensitivity %d\n' \
  "$ow" "$oc" "$(echo "$om / 1024" | bc -l)" "$(echo "$om * 1024 / $decoded" | bc -l)" \
  "$(wc -l < "$work/ours.txt")" "$sensitivity"
printf 'aubioonset:      %6.3f s wall %6.3f s CPU, peak %6.1f MiB, %d onsets (default settings)\n' \
  "$tw" "$tc" "$(echo "$tm / 1024" | bc -l)" "$(wc -l < "$work/theirs.txt")"
printf 'ratio aubioonset / loopctl: wall %.1f, CPU %.1f\n' "$(echo "$tw / $ow" | bc -l)" "$(echo "$tc / $oc" | bc -l)"
printf 'in one process, from memory, process CPU: analysis %.1f ms (%.1f ms wall, in pieces at once; one pass %.1f ms), %d active slices; aubio onset %.1f ms, %d onsets; ratio %.1f (one pass %.1f)\n' \
  "$ours" "$ourswall" "$onepass" "$found" "$theirs" "$onsets" "$(echo "$theirs / $ours" | bc -l)" "$(echo "$theirs / $onepass" | bc -l)"
