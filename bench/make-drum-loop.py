#!/usr/bin/env python3
"""Builds a long stereo 16-bit 44.1 kHz drum loop from real drum recordings (Debian's
hydrogen-drumkits) for the side-by-side benchmarks.

    bench/make-drum-loop.py OUT.wav [--seconds 600]

Eight varied bars at 120 BPM (16 s) are mixed here and repeated with sox up to the length asked
for. Prints the number of distinct hit times written (the onsets a detector should find)."""
import argparse
import array
import os
import random
import subprocess
import sys
import tempfile

KIT = "/usr/share/hydrogen/data/drumkits/ColomboAcousticDrumkit"
RATE = 44100
BAR = 2 * RATE  # 120 BPM, 4/4
STEP = BAR // 16
BARS = 8
HIT = RATE // 2  # each hit is cut to half a second

SAMPLES = {
    "kick": "bassdrum-4mics-br-stereo-normal3.flac",
    "snare": "snare-opaque-normal-mic-normal_shot2.flac",
    "rim": "snare-opaque-normal-mic-rimshot2.flac",
    "hat": "hihat-closed-1.flac",
    "open": "hihat-open-1.flac",
    "tomhi": "tom-hi-1.flac",
    "tomlo": "tom-low-1.flac",
    "crash": "crash16i__crash1.flac",
}


def load(name):
    out = subprocess.run(["sox", "-R", os.path.join(KIT, SAMPLES[name]), "-t", "raw", "-r", str(RATE), "-c", "2",
                          "-b", "16", "-e", "signed-integer", "-L", "-", "trim", "0", str(HIT / RATE)],
                         check=True, capture_output=True).stdout
    values = array.array("h")
    values.frombytes(out)
    if sys.byteorder != "little":
        values.byteswap()
    return values


def pattern(rng, bar):
    hits = []  # (step, sound, gain)
    for s in (0, 8):
        hits.append((s, "kick", 1.0))
    if rng.random() < 0.6:
        hits.append((rng.choice((6, 10, 11, 14)), "kick", 0.8))
    for s in (4, 12):
        hits.append((s, "snare", 1.0))
    for s in range(0, 16, 2):
        if s not in (4, 12):
            hits.append((s, "hat", 0.4 + 0.3 * rng.random()))
    if bar % 4 == 3:
        hits.append((13, "tomhi", 0.9))
        hits.append((15, "tomlo", 0.9))
    if bar % 8 == 0:
        hits.append((0, "crash", 0.7))
    if rng.random() < 0.3:
        hits.append((rng.choice((3, 7, 9)), "rim", 0.6))
    return hits


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--seconds", type=float, default=600)
    args = parser.parse_args()
    sounds = {name: load(name) for name in SAMPLES}
    rng = random.Random(18)
    mix = array.array("i", bytes(4 * 2 * BAR * BARS + 4 * 2 * HIT))
    onsets = 0
    for bar in range(BARS):
        hits = pattern(rng, bar)
        onsets += len({s for s, _, _ in hits})
        for step, name, gain in hits:
            start = 2 * (bar * BAR + step * STEP)
            src = sounds[name]
            for i, v in enumerate(src):
                mix[start + i] += int(v * gain)
    # The tail past the last bar wraps to the start so the loop repeats seamlessly.
    body = 2 * BAR * BARS
    for i in range(len(mix) - body):
        mix[i] += mix[body + i]
    peak = max(1, max(abs(v) for v in mix[:body]))
    scale = min(1.0, 30000 / peak)
    out = array.array("h", (int(v * scale) for v in mix[:body]))
    if sys.byteorder != "little":
        out.byteswap()
    repeats = max(1, int(args.seconds * RATE / (BAR * BARS)))
    with tempfile.TemporaryDirectory() as work:
        raw = os.path.join(work, "bars.raw")
        with open(raw, "wb") as f:
            f.write(out.tobytes())
        subprocess.run(["sox", "-R", "-t", "raw", "-r", str(RATE), "-c", "2", "-b", "16", "-e", "signed-integer", "-L",
                        raw, args.out, "repeat", str(repeats - 1)], check=True)
    print(onsets * repeats)


if __name__ == "__main__":
    main()
