#!/usr/bin/env bash
# KOBA decoding next to libFLAC decoding on the same audio, both in one process
# (koba_flac_bench: from memory into an interleaved 16-bit buffer), several repetitions, medians
# and the ratio. Then whole process against whole process: `loopctl koba-decode` (the program's
# decoder streaming into a WAV file) against `flac -d`,
# several runs, medians of wall time, CPU time and peak memory; both WAV files must be the same.
# Input: a 16-bit stereo WAV, by default about 10 minutes of real drum recordings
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
if [ ! -x "$build/benchmarks/koba_flac_bench" ] || [ ! -x "$build/tools/loopctl" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVORIN_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target koba_flac_bench loopctl >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "$in" ]; then
  bench/make-drum-loop.py "$work/in.wav" --seconds 600 >/dev/null
  in="$work/in.wav"
fi

"$build/benchmarks/koba_flac_bench" --wav "$in" --benchmark_repetitions="$runs" --benchmark_enable_random_interleaving=true --benchmark_min_time=1 \
  --benchmark_format=json 2>/dev/null | python3 -c '
import json, statistics, sys
report = json.load(sys.stdin)
runs = report["benchmarks"]
def median(name, key):
    return statistics.median(b[key] for b in runs if b["name"].startswith(name) and b.get("run_type") == "iteration")
print("processor: %s; KOBA decoder form: %s" % (report["context"].get("processor"), report["context"].get("koba_path")))
koba, flac = median("KOBADecode", "frames/s"), median("FLACDecode", "frames/s")
for form in ("portable", "vector", "assembly"):
    if any(b["name"].startswith("KOBAPath/" + form) for b in runs):
        rate = median("KOBAPath/" + form, "frames/s")
        print("  KOBA form %-9s %6.1f M frames/s (%.2f of libFLAC)" % (form + ":", rate / 1e6, rate / flac))
print("KOBA decoding:    %6.1f M frames/s (compression %.2f)" % (koba / 1e6, median("KOBADecode", "ratio")))
print("libFLAC decoding: %6.1f M frames/s (compression %.2f)" % (flac / 1e6, median("FLACDecode", "ratio")))
print("ratio KOBA / libFLAC: %.2f (medians of %d repetitions, same process, same audio)" % (koba / flac, len([b for b in runs if b["name"].startswith("KOBADecode") and b.get("run_type") == "iteration"])))
'

# Whole process against whole process.
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
read -r rate frames channels bits < <("$build/tools/loopctl" koba-encode "$in" "$work/in.koba")
flac -s -f -o "$work/in.flac" "$in"
for i in $(seq "$runs"); do
  /usr/bin/time -f '%e %U %S %M' -o "$work/t" "$build/tools/loopctl" koba-decode "$work/in.koba" "$work/koba.wav" \
    "$rate" "$frames" "$channels" "$bits"
  awk '{print $1, $2 + $3, $4}' "$work/t" >> "$work/koba.runs"
  /usr/bin/time -f '%e %U %S %M' -o "$work/t" flac -s -d -f -o "$work/flac.wav" "$work/in.flac"
  awk '{print $1, $2 + $3, $4}' "$work/t" >> "$work/flac.runs"
done
cmp -s "$work/koba.wav" "$work/flac.wav" || { echo "compare-flac: the decoded WAV files differ"; exit 1; }
col() { awk -v c="$1" '{print $c}' "$2" | median; }
kw=$(col 1 "$work/koba.runs"); kc=$(col 2 "$work/koba.runs"); km=$(col 3 "$work/koba.runs")
fw=$(col 1 "$work/flac.runs"); fc=$(col 2 "$work/flac.runs"); fm=$(col 3 "$work/flac.runs")
printf 'loopctl koba-decode: %6.3f s wall %6.3f s CPU, peak %6.1f MiB (stream %d bytes)\n' "$kw" "$kc" \
  "$(echo "$km / 1024" | bc -l)" "$(stat -c %s "$work/in.koba")"
printf 'flac -d:             %6.3f s wall %6.3f s CPU, peak %6.1f MiB (stream %d bytes)\n' "$fw" "$fc" \
  "$(echo "$fm / 1024" | bc -l)" "$(stat -c %s "$work/in.flac")"
printf 'ratio flac / KOBA, whole process (medians of %d runs, identical WAV files): wall %.2f, CPU %.2f\n' \
  "$runs" "$(echo "$fw / $kw" | bc -l)" "$(echo "$fc / $kc" | bc -l)"
