#!/usr/bin/env python3
"""A small reference coder for KOBA streams, written from the codec's rules alone.

It makes the golden streams in data/koba_golden.txt: for each case the input samples and the
bytes a compressor must write for them. The C++ tests compress the same samples and decode
the same bytes; this script, run with --check, confirms that the checked-in file is what the
rules give.

    koba_reference.py --write data/koba_golden.txt
    koba_reference.py --check data/koba_golden.txt
"""

import sys

WORD = 1 << 32


def u32(value):
    return value % WORD


def signed(value):
    value = u32(value)
    return value - WORD if value >= 1 << 31 else value


def zigzag(value):
    """0, -1, 1, -2, 2 become 0, 1, 2, 3, 4."""
    v = signed(value)
    return u32(2 * v) if v >= 0 else u32(-2 * v - 1)


class Bits:
    """Bits in writing order, packed into big-endian words from the top bit down."""

    def __init__(self):
        self.bits = []

    def put(self, count, value):
        for shift in range(count - 1, -1, -1):
            self.bits.append((value >> shift) & 1)

    def stream(self):
        # The driver's flush stores the last, partly filled word (an empty one when nothing was
        # written); the bit writer's own flush at its end stores one more, empty word.
        words = max(1, (len(self.bits) + 31) // 32)
        padded = self.bits + [0] * (words * 32 - len(self.bits))
        out = bytearray()
        for w in range(words):
            value = 0
            for bit in padded[w * 32:(w + 1) * 32]:
                value = value * 2 + bit
            out += value.to_bytes(4, "big")
        return bytes(out) + bytes(4)


def put_value(bits, value, parameter):
    """Escape runs of up to seven zero bits, each full run growing the divisor fourfold, a one
    bit, then the remainder in a truncated binary code."""
    divisor = parameter
    while True:
        zeros = min(value // divisor, 7)
        bits.put(zeros, 0)
        value -= zeros * divisor
        if zeros < 7:
            break
        divisor *= 4
    bits.put(1, 1)
    n = divisor.bit_length()
    spare = (1 << n) - divisor
    if value < spare:
        bits.put(n - 1, value)
    else:
        bits.put(n, value + spare)


class Channel:
    """The last value and its four differences, and the running residual size of each of the
    five predictors."""

    def __init__(self):
        self.differences = [0] * 5
        self.averages = [2560] * 5

    def code(self, bits, sample):
        carried = u32(sample)
        for order in range(5):
            previous = self.differences[order]
            self.differences[order] = carried
            carried = u32(carried - previous)
        best = min(self.averages)
        order = self.averages.index(best)  # the first, that is the lowest order, of equal ones
        parameter = u32(3 * best + 36) >> 7
        put_value(bits, zigzag(self.differences[order]), parameter)
        self.averages = [u32(a - (a >> 5) + zigzag(d)) for a, d in zip(self.averages, self.differences)]


def compress(samples, channels):
    bits = Bits()
    first, second = Channel(), Channel()
    for frame in range(len(samples) // channels):
        x0 = samples[frame * channels]
        first.code(bits, x0)
        if channels == 2:
            second.code(bits, u32(samples[frame * channels + 1] - x0))
    return bits.stream()


class Random:
    """A fixed linear congruential sequence, so the material is the same on every machine."""

    def __init__(self, seed):
        self.state = seed

    def next(self, low, high):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return low + (self.state >> 33) % (high - low + 1)


def clamp(value, bits):
    top = (1 << (bits - 1)) - 1
    return max(-top - 1, min(top, value))


def cases():
    random = Random(20240607)
    # Slow curves with a little noise: the higher orders win and the averages wander.
    curve = []
    level = 0
    slope = 0
    for i in range(700):
        if i % 97 == 0:
            slope = random.next(-300, 300)
        level = clamp(level + slope + random.next(-40, 40), 16)
        curve.append(level)
    yield "mono16-curves", 1, 16, curve

    # Steps between extremes: large residuals, long escape runs, order changes.
    steps = []
    for i in range(300):
        steps.append([32767, -32768, 0, 12345, -1][(i // 7) % 5] + (i % 3))
    yield "mono16-steps", 1, 16, [clamp(v, 16) for v in steps]

    # Silence long enough for the averages to decay to the smallest parameters, then a burst.
    quiet = [0] * 400 + [random.next(-3, 3) for _ in range(60)] + [random.next(-20000, 20000) for _ in range(40)]
    yield "mono16-silence-burst", 1, 16, quiet

    # Stereo: correlated channels, their differences coded; the extreme pair among them.
    stereo = []
    for i in range(400):
        left = clamp(curve[i] + random.next(-500, 500), 16)
        right = clamp(left + random.next(-2000, 2000), 16)
        stereo += [left, right]
    stereo += [32767, -32768, -32768, 32767, 0, 0, 100, -100]
    yield "stereo16", 2, 16, stereo

    # 24-bit noise over the whole range, mono and stereo.
    yield "mono24-noise", 1, 24, [random.next(-8388608, 8388607) for _ in range(300)]
    wide = []
    for i in range(300):
        left = random.next(-8388608, 8388607) if i % 50 < 25 else clamp(i * 27961 - 4000000, 24)
        wide += [left, random.next(-8388608, 8388607)]
    yield "stereo24", 2, 24, wide


def render():
    lines = ["# KOBA golden streams, made by koba_reference.py from the codec's rules. Do not edit."]
    for name, channels, bits, samples in cases():
        lines.append("case %s %d %d %d" % (name, channels, bits, len(samples) // channels))
        lines.append("samples " + " ".join(str(v) for v in samples))
        lines.append("stream " + compress(samples, channels).hex())
    return "\n".join(lines) + "\n"


def main(arguments):
    if len(arguments) != 2 or arguments[0] not in ("--write", "--check"):
        print(__doc__)
        return 2
    text = render()
    if arguments[0] == "--write":
        with open(arguments[1], "w") as out:
            out.write(text)
        return 0
    with open(arguments[1]) as existing:
        if existing.read() != text:
            print("koba_reference: %s is not what the rules give" % arguments[1])
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
