#!/usr/bin/env python3
"""Draws the program's pictures (flat style, RGBA PNG) into app/resources/pictures/.

    tools/skin-art/make-skin-art.py [output folder]

Every picture is drawn from simple shapes at its exact size; shapes are sampled 4 x 4 times a
pixel so that their edges are smooth. Only the standard library is used.
"""
import math
import os
import struct
import sys
import zlib

SAMPLES = 4


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) floats in 0..1."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes(max(0, min(255, round(c * 255))) for c in (r, g, b, a))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def rgb(hex_colour, alpha=1.0):
    v = int(hex_colour.lstrip("#"), 16)
    return ((v >> 16) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, alpha)


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[(0.0, 0.0, 0.0, 0.0) for _ in range(width)] for _ in range(height)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        r, g, b, a = colour
        a *= coverage
        dr, dg, db, da = self.pixels[y][x]
        out_a = a + da * (1 - a)
        if out_a <= 0:
            return
        mix = lambda s, d: (s * a + d * da * (1 - a)) / out_a
        self.pixels[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), out_a)

    def shape(self, inside, colour, box=None):
        """Fills where inside(x, y) holds, x and y in pixel units (pixel centres at +0.5)."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for py in range(max(0, int(y0)), min(self.height, int(math.ceil(y1)))):
            for px in range(max(0, int(x0)), min(self.width, int(math.ceil(x1)))):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES):
                            hits += 1
                self.blend(px, py, colour, hits / (SAMPLES * SAMPLES))

    def rect(self, x0, y0, x1, y1, colour):
        self.shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour, (x0, y0, x1, y1))

    def round_rect(self, x0, y0, x1, y1, radius, colour):
        def inside(x, y):
            if not (x0 <= x < x1 and y0 <= y < y1):
                return False
            cx = min(max(x, x0 + radius), x1 - radius)
            cy = min(max(y, y0 + radius), y1 - radius)
            return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
        self.shape(inside, colour, (x0, y0, x1, y1))

    def circle(self, cx, cy, radius, colour, inner=0.0):
        self.shape(lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius, colour,
                   (cx - radius, cy - radius, cx + radius, cy + radius))

    def polygon(self, points, colour):
        def inside(x, y):
            hit = False
            for i in range(len(points)):
                (ax, ay), (bx, by) = points[i], points[i - 1]
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    hit = not hit
            return hit
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.shape(inside, colour, (min(xs), min(ys), max(xs), max(ys)))

    def line(self, ax, ay, bx, by, width, colour):
        length2 = (bx - ax) ** 2 + (by - ay) ** 2

        def inside(x, y):
            t = 0 if length2 == 0 else max(0, min(1, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / length2))
            return (x - ax - t * (bx - ax)) ** 2 + (y - ay - t * (by - ay)) ** 2 <= (width / 2) ** 2
        pad = width
        self.shape(inside, colour, (min(ax, bx) - pad, min(ay, by) - pad, max(ax, bx) + pad, max(ay, by) + pad))

    def arc(self, cx, cy, radius, width, start, end, colour):
        """An arc from start to end degrees (0 = right, clockwise on screen)."""
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            if abs(d - radius) > width / 2:
                return False
            angle = math.degrees(math.atan2(y - cy, x - cx)) % 360
            return (angle - start) % 360 <= (end - start) % 360
        r = radius + width
        self.shape(inside, colour, (cx - r, cy - r, cx + r, cy + r))

    def save(self, path):
        write_png(path, self.width, self.height, self.pixels)


# ---- Palette: a calm flat scheme ----
INK = rgb("#2b3440")
GREY = rgb("#8a94a3")
LIGHT = rgb("#d5dae1")
PANEL = rgb("#eef1f4")
BLUE = rgb("#3b7aff")
PLAY_BLUE = rgb("#1279ff")
GREEN = rgb("#23af00")
LOCK_BLUE = rgb("#336ce6")
MUTED = rgb("#9aa3ad")
WHITE = rgb("#ffffff")
RED = rgb("#e5483b")
AMBER = rgb("#f2b233")
METER_GREEN = rgb("#3cc45a")


# ---- Toolbar icons, 16 x 16 ----
def icon_arrow(c):
    c.polygon([(4, 1.5), (4, 13.5), (6.8, 10.8), (9, 15), (10.8, 14.1), (8.6, 9.9), (12.5, 9.9)], INK)


def icon_hide(c):
    c.shape(lambda x, y: ((x - 8) / 7) ** 2 + ((y - 8) / 4.2) ** 2 <= 1, INK)
    c.shape(lambda x, y: ((x - 8) / 5.6) ** 2 + ((y - 8) / 3) ** 2 <= 1, WHITE)
    c.circle(8, 8, 2.2, INK)
    c.line(2.5, 13.5, 13.5, 2.5, 1.6, RED)


def icon_lock(c):
    c.arc(8, 6.5, 3.2, 1.6, 180, 360, INK)
    c.rect(4.8, 6.5, 6.4, 8, INK)
    c.rect(9.6, 6.5, 11.2, 8, INK)
    c.round_rect(3, 7.5, 13, 15, 1.5, INK)
    c.rect(7.3, 9.5, 8.7, 12.5, PANEL)


def icon_pen(c):
    c.line(4, 12, 12.5, 3.5, 3.2, INK)
    c.line(4.6, 11.4, 12, 4, 1.2, LIGHT)
    c.polygon([(1.8, 14.2), (3, 10.6), (5.4, 13)], INK)


def icon_effect_on(c):
    c.arc(8, 8.5, 5.2, 1.8, 300, 240, GREEN)
    c.line(8, 1.8, 8, 8, 1.8, GREEN)


def icon_play_preview(c):
    c.polygon([(2, 6), (5, 6), (9, 2.5), (9, 13.5), (5, 10), (2, 10)], INK)
    c.arc(9.5, 8, 3.2, 1.3, 300, 60, INK)
    c.arc(9.5, 8, 5.6, 1.3, 305, 55, INK)


def icon_silence_selected(c):
    c.rect(1, 3, 15, 13, rgb("#cfe0ff"))
    for i, h in enumerate([2, 4, 1.5, 3.5, 2.5]):
        x = 2.5 + i * 1.4
        c.line(x, 8 - h, x, 8 + h, 0.9, INK)
    c.line(9.5, 8, 14, 8, 1.1, INK)


def icon_play_current(c):
    c.polygon([(4, 2.5), (13, 8), (4, 13.5)], PLAY_BLUE)


def icon_play_loop(c):
    c.arc(8, 8, 5, 1.8, 20, 340, PLAY_BLUE)
    c.polygon([(11.2, 1.6), (15, 5.6), (10, 6.6)], PLAY_BLUE)


def icon_play_next(c):
    c.polygon([(2.5, 3), (9.5, 8), (2.5, 13)], PLAY_BLUE)
    c.rect(10.5, 3, 13, 13, PLAY_BLUE)


def icon_play_previous(c):
    c.rect(3, 3, 5.5, 13, PLAY_BLUE)
    c.polygon([(13.5, 3), (6.5, 8), (13.5, 13)], PLAY_BLUE)


def icon_stop(c):
    c.round_rect(3.5, 3.5, 12.5, 12.5, 1, INK)


def lamp(colour):
    def draw(c):
        c.circle(8, 8, 6.5, INK)
        c.circle(8, 8, 5.3, colour)
        c.circle(6.5, 6.3, 1.6, rgb("#ffffff", 0.6))
    return draw


# ---- About box: the background (485 x 456) and the credits that scroll through its window ----
def about_background():
    c = Canvas(485, 456)
    top, bottom = rgb("#f7f9fb"), rgb("#dfe4ea")
    for y in range(c.height):
        t = y / (c.height - 1)
        row = tuple(a + (b - a) * t for a, b in zip(top, bottom))
        c.pixels[y] = [row] * c.width
    # The credits window (36, 66) to (236, 253) with a thin frame around it.
    c.rect(34, 64, 238, 255, GREY)
    c.rect(36, 66, 236, 253, PANEL)
    # A loop of slices: a waveform with markers on the right.
    c.round_rect(262, 66, 452, 253, 10, INK)
    for i in range(170):
        x = 272 + i
        beat = (i % 42) / 42.0
        height = 70 * math.exp(-4.5 * beat) * (0.6 + 0.4 * math.sin(i * 0.9) ** 2) + 3
        c.rect(x, 160 - height, x + 1, 160 + height, rgb("#5d8fff") if (i // 42) % 2 == 0 else rgb("#7ea6ff"))
    for k in range(4):
        x = 272 + 42 * k
        c.rect(x, 80, x + 1.5, 240, AMBER)
        c.polygon([(x - 5, 78), (x + 6.5, 78), (x + 0.75, 86)], AMBER)
    # The band under the version line.
    c.rect(0, 300, 485, 301, LIGHT)
    c.rect(0, 350, 485, 351, LIGHT)
    return c


def about_credits():
    """Rows of credits drawn as text-like bars: headings in ink, names in grey."""
    c = Canvas(200, 1368)
    y = 20
    k = 0
    while y < 1330:
        width = 60 + (k * 37) % 70
        c.round_rect(100 - width / 2, y, 100 + width / 2, y + 7, 3, INK)
        y += 16
        for j in range(3 + k % 3):
            w = 40 + ((k + 3) * (j + 5) * 23) % 90
            c.round_rect(100 - w / 2, y, 100 + w / 2, y + 5, 2.5, GREY)
            y += 12
        y += 22
        k += 1
    return c


# ---- Knob film strip: 64 frames of 25 x 24, each followed by one empty row ----
def knob_strip(ring, pointer):
    c = Canvas(25, 1599)
    for frame in range(64):
        top = frame * 25
        cx, cy = 12.5, top + 12
        c.circle(cx, cy, 11.5, rgb("#c3cad4"))
        c.circle(cx, cy, 9.5, PANEL)
        sweep_end = -225 + 270 * frame / 63
        c.arc(cx, cy, 10.5, 2.0, 135, (sweep_end % 360) if frame else 135.01, ring)
        angle = math.radians(sweep_end)
        c.line(cx + 2.5 * math.cos(angle), cy + 2.5 * math.sin(angle),
               cx + 8 * math.cos(angle), cy + 8 * math.sin(angle), 2.0, pointer)
    return c


# ---- Markers: head bitmaps of the play position, locators and slices ----
def slice_marker(fill, outline=None, lock=False, height=12):
    def draw(c):
        tip = 11.5
        c.polygon([(0.5, 0.5), (12.5, 0.5), (12.5, 5.5), (6.5, tip + 0.5), (0.5, 5.5)], outline or fill)
        c.polygon([(1.5, 1.5), (11.5, 1.5), (11.5, 5.1), (6.5, tip - 0.9), (1.5, 5.1)], fill)
        if lock:
            c.rect(4.5, 2.5, 8.5, 5.5, WHITE)
            c.rect(5.5, 12, 7.5, 13, fill)
    return draw, height


def play_marker(c):
    c.polygon([(0.5, 0.5), (14.5, 0.5), (14.5, 7), (7.5, 13.5), (0.5, 7)], PLAY_BLUE)
    c.circle(7.5, 6.5, 2.2, WHITE)
    c.rect(6.5, 13, 8.5, 21, PLAY_BLUE)


def locator(left):
    def draw(c):
        if left:
            c.polygon([(0, 0), (15, 0), (15, 7.5), (4, 7.5), (2, 13), (0, 13)], GREEN)
        else:
            c.polygon([(15, 0), (0, 0), (0, 7.5), (11, 7.5), (13, 13), (15, 13)], GREEN)
    return draw


def small_triangle(points, colour):
    return lambda c: c.polygon(points, colour)


# ---- Navigator skin (style 0) ----
def grip_end(left):
    def draw(c):
        c.round_rect(1, 1, 18, 20, 3, GREY)
        c.round_rect(2, 2, 17, 19, 2.5, LIGHT)
        for i in range(3):
            x = 6.5 + i * 3
            c.line(x, 6, x, 15, 1.0, GREY)
    return draw


def grip_middle(c):
    c.round_rect(0, 1, 60, 11, 2, GREY)
    c.rect(0, 2, 60, 10, LIGHT)


def grip_piece(top):
    def draw(c):
        c.rect(0, 0, 19, 12, LIGHT)
        c.rect(0, 0 if top else 11, 19, 1 if top else 12, GREY)
    return draw


def strip(dark):
    def draw(c):
        for y in range(34):
            shade = 0.78 + 0.14 * math.sin(math.pi * y / 33)
            colour = tuple(v * (0.85 if dark else 1) * shade for v in (1, 1, 1)) + (1,)
            c.rect(0, y, 1, y + 1, colour)
    return draw


def shadow(width, height, vertical):
    def draw(c):
        for i in range(width if vertical else height):
            alpha = 0.35 * (1 - i / (width if vertical else height))
            if vertical:
                c.rect(i, 0, i + 1, height, (0, 0, 0, alpha))
            else:
                c.rect(0, i, width, i + 1, (0, 0, 0, alpha))
    return draw


# ---- Meters ----
def gain_meter(c):
    # Rows 0-9 unlit, rows 10-19 lit: 33 segments of 5 pixels across.
    for lit in (0, 1):
        for k in range(33):
            x = k * 5
            colour = METER_GREEN if k < 24 else AMBER if k < 30 else RED
            if not lit:
                colour = tuple(v * 0.35 + 0.45 for v in colour[:3]) + (1,)
            c.rect(x, 10 * lit + 1, x + 4, 10 * lit + 9, colour)


def peak_meter(stereo):
    # Two 18-column halves (unlit, lit): a clip lamp across each in rows 0-16, then 36 segments of
    # 5 pixels from row 197 up to row 17, each with its gap row at its bottom, where the meter's
    # bar ends: a bar of k segments shows no row of the next one. In stereo each half holds a
    # 9-column left and a 9-column right channel, their bars two columns apart.
    bars = [(2, 8), (10, 16)] if stereo else [(2, 16)]

    def draw(c):
        for half in (0, 1):
            x0 = 18 * half
            lamp_colour = RED if half else rgb("#7a2b26")
            c.round_rect(x0 + 2, 2, x0 + 16, 15, 2, lamp_colour)
            for k in range(36):
                bottom = 197 - 5 * k
                colour = METER_GREEN if k < 26 else AMBER if k < 32 else RED
                if not half:
                    colour = tuple(v * 0.35 + 0.45 for v in colour[:3]) + (1,)
                for left, right in bars:
                    c.rect(x0 + left, bottom - 4, x0 + right, bottom, colour)
    return draw


# ---- Effect logos, 48 x 24: the effect's curve on a rounded panel ----
def logo(points):
    def draw(c):
        c.round_rect(0.5, 0.5, 47.5, 23.5, 4, rgb("#24344d"))
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            c.line(ax, ay, bx, by, 2.0, rgb("#7fb2ff"))
    return draw


def bell_curve():
    # A low shelf rising into a peak, then a high cut falling away.
    points = []
    for i in range(41):
        x = 4 + i
        y = 15 - 7 * math.exp(-((x - 18) / 5.0) ** 2) + (6 * ((x - 36) / 8.0) ** 2 if x > 36 else 0)
        points.append((x, min(y, 20)))
    return points


# ---- The program icon ----
def program_icon(c):
    size = c.width
    s = size / 48
    c.round_rect(2 * s, 2 * s, 46 * s, 46 * s, 9 * s, rgb("#24344d"))
    heights = [6, 14, 9, 18, 12, 7, 16, 10, 5]
    for i, h in enumerate(heights):
        x = (8 + i * 4) * s
        c.line(x, (24 - h) * s, x, (24 + h) * s, 2.2 * s, rgb("#7fb2ff"))
    for x in (15, 27, 35):
        c.line(x * s, 6 * s, x * s, 42 * s, 1.2 * s, rgb("#ffd166"))


def button_plus(c):
    c.rect(1, 4, 8, 5, INK)
    c.rect(4, 1, 5, 8, INK)


def button_minus(c):
    c.rect(1, 4, 8, 5, INK)


PICTURES = [
    # (resource, width, height, drawing)
    (14150, 9, 9, button_plus), (14151, 9, 9, button_minus),
    (14152, 9, 9, small_triangle([(6.5, 1), (6.5, 8), (2, 4.5)], INK)),
    (14153, 9, 9, small_triangle([(2.5, 1), (2.5, 8), (7, 4.5)], INK)),
    (14100, 16, 16, icon_arrow), (14101, 16, 16, icon_hide), (14102, 16, 16, icon_lock),
    (14103, 16, 16, icon_pen), (14110, 16, 16, icon_effect_on), (14120, 16, 16, icon_play_preview),
    (14122, 16, 16, icon_silence_selected), (14130, 16, 16, icon_play_current),
    (14131, 16, 16, icon_play_loop), (14132, 16, 16, icon_play_next),
    (14133, 16, 16, icon_play_previous), (14134, 16, 16, icon_stop),
    (13300, 16, 16, lamp(METER_GREEN)), (13301, 16, 16, lamp(RED)),
    (16000, 19, 21, grip_end(True)), (16001, 19, 21, grip_end(False)),
    (16002, 60, 12, grip_middle), (16003, 60, 12, grip_middle),
    (16004, 19, 12, grip_piece(True)), (16005, 19, 12, grip_piece(False)),
    (16006, 19, 12, grip_piece(True)), (16007, 19, 12, grip_piece(False)),
    (16008, 1, 34, strip(False)), (16009, 1, 34, strip(True)),
    (16010, 8, 17, shadow(8, 17, True)), (16011, 8, 8, shadow(8, 8, True)), (16012, 26, 8, shadow(26, 8, False)),
    (17008, 15, 21, play_marker), (17004, 15, 13, locator(True)), (17006, 15, 13, locator(False)),
    (17009, 5, 6, small_triangle([(0, 0), (5, 0), (2.5, 6)], PLAY_BLUE)),
    (17005, 6, 5, small_triangle([(0, 0), (6, 0), (0, 5)], GREEN)),
    (17007, 6, 5, small_triangle([(0, 0), (6, 0), (6, 5)], GREEN)),
    (13420, 48, 24, logo(bell_curve())),
    (13421, 48, 24, logo([(4, 17), (12, 17), (14, 5), (18, 12), (30, 12), (32, 6), (35, 12), (44, 12)])),
    (13422, 48, 24, logo([(4, 19), (10, 5), (22, 13), (36, 17), (44, 19)])),
    (13410, 165, 20, gain_meter), (13411, 36, 199, peak_meter(False)),
    (13412, 36, 199, peak_meter(True)),
]
MARKERS = [
    (13100, slice_marker(BLUE)), (13101, slice_marker(rgb("#9dbcff"), BLUE)),
    (13120, slice_marker(LOCK_BLUE, lock=True, height=13)), (13121, slice_marker(rgb("#93b0ee"), LOCK_BLUE, True, 13)),
    (13110, slice_marker(MUTED)), (13111, slice_marker(rgb("#d3d8de"), MUTED)),
]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../app/resources/pictures")
    os.makedirs(out, exist_ok=True)
    jobs = [(rid, w, h, draw) for rid, w, h, draw in PICTURES]
    jobs += [(rid, 13, height, draw) for rid, (draw, height) in MARKERS]
    for rid, w, h, draw in jobs:
        c = Canvas(w, h)
        draw(c)
        c.save(os.path.join(out, f"{rid}.png"))
    about_background().save(os.path.join(out, "11001.png"))
    about_credits().save(os.path.join(out, "11003.png"))
    knob_strip(BLUE, INK).save(os.path.join(out, "13400.png"))
    knob_strip(GREEN, INK).save(os.path.join(out, "13401.png"))
    for size in (128,):
        c = Canvas(size, size)
        program_icon(c)
        c.save(os.path.join(out, f"icon-{size}.png"))


if __name__ == "__main__":
    main()
