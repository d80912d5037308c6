#!/usr/bin/env python3
"""Draws the world's surface textures and writes them as PNG files to content/textures/.

    python3 tools/textures/make_textures.py [OUTPUT_FOLDER]

Plain Python 3 (zlib for the PNG files), no other packages. Every texture tiles: its right
edge meets its left and its bottom its top. The same seed gives the same files, so running
it again changes nothing unless the drawing here changes. What each texture covers in metres
(one repeat) is set by the materials that use it (the scene code), noted here beside each.
"""
import math
import os
import random
import struct
import sys
import zlib


def write_png(path, w, h, pixels):
    """pixels: a list of h rows, each a list of w (r, g, b) tuples of 0..255."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b in row:
            raw += bytes((clamp(r), clamp(g), clamp(b)))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def clamp(v):
    return max(0, min(255, int(round(v))))


class Noise:
    """Value noise that repeats every `period` lattice cells (so textures tile)."""

    def __init__(self, seed, period):
        rnd = random.Random(seed)
        self.p = period
        self.v = [[rnd.random() for _ in range(period)] for _ in range(period)]

    def at(self, x, y):
        """x, y in lattice cells; 0..1."""
        x0, y0 = math.floor(x), math.floor(y)
        fx, fy = x - x0, y - y0
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        p = self.p
        a = self.v[y0 % p][x0 % p]
        b = self.v[y0 % p][(x0 + 1) % p]
        c = self.v[(y0 + 1) % p][x0 % p]
        d = self.v[(y0 + 1) % p][(x0 + 1) % p]
        return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy


def fractal(seed, size, periods):
    """A size x size field of noise summed over lattice periods (coarse to fine), 0..1."""
    layers = [(Noise(seed + i, p), p, 0.5 ** i) for i, p in enumerate(periods)]
    total = sum(w for _, _, w in layers)
    return [[sum(n.at(x * p / size, y * p / size) * w for n, p, w in layers) / total for x in range(size)]
            for y in range(size)]


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def shade(c, k):
    return tuple(v * k for v in c)


# -- ground --------------------------------------------------------------------------

def asphalt(seed=11, size=256, base=(62, 63, 66), grain=22):
    """Road asphalt: fine grain, lighter stones, faint blotches (one repeat: 4 m)."""
    rnd = random.Random(seed)
    blotch = fractal(seed, size, [4, 8])
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            k = 0.86 + 0.28 * blotch[y][x] + (rnd.random() - 0.5) * grain / 100.0
            if rnd.random() < 0.035:
                k += 0.25 + 0.2 * rnd.random()   # a pale stone
            row.append(shade(base, k))
        rows.append(row)
    return rows


def paving(seed=21, size=256, slabs=4):
    """Pavement of square slabs with dark joints (one repeat: 2 m, slabs of 0.5 m)."""
    rnd = random.Random(seed)
    fine = fractal(seed, size, [16, 32])
    cell = size // slabs
    tones = [[0.9 + 0.16 * rnd.random() for _ in range(slabs)] for _ in range(slabs)]
    base = (168, 165, 158)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            cx, cy = x // cell, y // cell
            lx, ly = x % cell, y % cell
            k = tones[cy][cx] * (0.92 + 0.16 * fine[y][x]) + (rnd.random() - 0.5) * 0.06
            if lx < 2 or ly < 2:
                k *= 0.62   # joint
            elif lx < 3 or ly < 3:
                k *= 1.06   # the slab's worn edge
            row.append(shade(base, k))
        rows.append(row)
    return rows


def grass(seed=31, size=256):
    """Park grass: patchy greens with blade specks (one repeat: 4 m)."""
    rnd = random.Random(seed)
    patch = fractal(seed, size, [4, 8, 16])
    dark, light = (58, 96, 40), (104, 142, 62)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            c = mix(dark, light, patch[y][x])
            c = shade(c, 0.88 + 0.24 * rnd.random())
            row.append(c)
        rows.append(row)
    return rows


def roof(seed=41, size=128):
    """Flat roof: grey gravel membrane with sheet seams (one repeat: 6 m)."""
    rnd = random.Random(seed)
    blotch = fractal(seed, size, [4, 8])
    base = (92, 92, 96)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            k = 0.85 + 0.25 * blotch[y][x] + (rnd.random() - 0.5) * 0.2
            if y % 43 == 0:
                k *= 0.75
            row.append(shade(base, k))
        rows.append(row)
    return rows


def drift_floor(seed=51, size=256, base=(60, 60, 64)):
    """Arena asphalt: like the road's, with rubber laid down in faint dark sweeps (one repeat: 24 m)."""
    rows = asphalt(seed, size, base, grain=16)
    rubber = fractal(seed + 7, size, [2, 3])
    for y in range(size):
        for x in range(size):
            # Dark bands where the noise crosses a level: curving strips of laid rubber.
            t = rubber[y][x]
            band = max(0.0, 1.0 - abs(t - 0.5) * 12.0)
            rows[y][x] = shade(rows[y][x], 1.0 - 0.12 * band)
    return rows


def concrete_floor(seed=61, size=256):
    """Pale hall concrete poured in 4 m bays with saw-cut joints (one repeat: 8 m)."""
    rnd = random.Random(seed)
    cloud = fractal(seed, size, [4, 8, 16])
    base = (150, 150, 146)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            k = 0.88 + 0.2 * cloud[y][x] + (rnd.random() - 0.5) * 0.05
            if x % 128 < 2 or y % 128 < 2:
                k *= 0.7
            row.append(shade(base, k))
        rows.append(row)
    return rows


# -- building faces ------------------------------------------------------------------

def rect(rows, x0, y0, x1, y1, colour_at):
    for y in range(max(0, y0), min(len(rows), y1)):
        for x in range(max(0, x0), min(len(rows[0]), x1)):
            rows[y][x] = colour_at(x, y)


def glass(x, y, top, bottom, sky=(150, 175, 200), deep=(40, 52, 66)):
    """Window glass: the sky's reflection fading down into the dark room."""
    t = (y - top) / max(1, bottom - top)
    return mix(sky, deep, min(1.0, 0.25 + t * 0.9))


def facade_office(size=128):
    """An office bay: floor-high glass between slim mullions, a dark spandrel at the floor
    (one repeat: 3.5 m wide, one 3.5 m storey)."""
    frame, spandrel = (140, 146, 152), (52, 58, 64)
    rows = [[frame] * size for _ in range(size)]
    rect(rows, 0, size - 22, size, size, lambda x, y: spandrel)   # the floor slab's edge
    for x0 in (4, 68):
        rect(rows, x0, 6, x0 + 56, size - 26, lambda x, y: glass(x, y, 6, size - 26))
    rect(rows, 0, size - 24, size, size - 22, lambda x, y: (170, 176, 182))
    return rows


def brick_at(x, y, rnd_tones, bw=16, bh=6, base=(150, 72, 52)):
    row = y // bh
    off = (bw // 2) * (row % 2)
    col = ((x + off) // bw)
    if y % bh == 0 or (x + off) % bw == 0:
        return (178, 170, 158)   # mortar
    k = rnd_tones[(row * 31 + col * 17) % len(rnd_tones)]
    return shade(base, k)


def window(rows, x0, y0, x1, y1, frame=(232, 230, 222), sill=(200, 196, 188), bars=True):
    rect(rows, x0 - 3, y0 - 3, x1 + 3, y1 + 3, lambda x, y: frame)
    rect(rows, x0, y0, x1, y1, lambda x, y: glass(x, y, y0, y1))
    if bars:
        mid = (x0 + x1) // 2
        rect(rows, mid - 1, y0, mid + 1, y1, lambda x, y: frame)
        rect(rows, x0, y0 + (y1 - y0) // 3, x1, y0 + (y1 - y0) // 3 + 2, lambda x, y: frame)
    rect(rows, x0 - 6, y1 + 3, x1 + 6, y1 + 7, lambda x, y: sill)


def facade_brick(seed=71, size=128):
    """A brick bay with one framed sash window and its sill (one repeat: 3 m, one 3 m storey)."""
    rnd = random.Random(seed)
    tones = [0.8 + 0.35 * rnd.random() for _ in range(97)]
    rows = [[brick_at(x, y, tones) for x in range(size)] for y in range(size)]
    window(rows, 38, 24, 90, 96)
    return rows


def facade_render(seed=81, size=128):
    """A rendered (plastered) bay: a tall window with shutters, a string course (one repeat:
    3.2 m, one 3.2 m storey)."""
    rnd = random.Random(seed)
    cloud = fractal(seed, size, [8, 16])
    base = (226, 214, 190)
    rows = [[shade(base, 0.93 + 0.1 * cloud[y][x] + (rnd.random() - 0.5) * 0.03) for x in range(size)]
            for y in range(size)]
    rect(rows, 0, size - 8, size, size - 3, lambda x, y: shade(base, 0.8))   # string course
    window(rows, 44, 22, 84, 98, frame=(245, 243, 236), bars=True)
    shutter = (70, 110, 86)
    for x0 in (24, 88):
        rect(rows, x0, 19, x0 + 16, 101, lambda x, y: shade(shutter, 0.85 if y % 6 < 2 else 1.0))
    return rows


def facade_panel(seed=91, size=128):
    """A concrete panel block: a ribbon of windows over a plain band (one repeat: 3.6 m, one
    3 m storey)."""
    rnd = random.Random(seed)
    base = (176, 174, 168)
    rows = [[shade(base, 0.9 + 0.1 * rnd.random()) for _ in range(size)] for _ in range(size)]
    rect(rows, 0, 26, size, 84, lambda x, y: (92, 96, 100))
    for x0 in (6, 70):
        rect(rows, x0, 30, x0 + 52, 80, lambda x, y: glass(x, y, 30, 80, sky=(160, 180, 196)))
    rect(rows, 0, 0, size, 2, lambda x, y: shade(base, 0.7))
    rect(rows, 0, 0, 2, size, lambda x, y: shade(base, 0.75))
    return rows


def shopfront(seed=101, size=128):
    """A ground floor: a shop window, a door, a fascia band above (one repeat: 5 m wide, 4.5 m)."""
    rows = [[(64, 60, 58)] * size for _ in range(size)]
    fascia = [(170, 40, 36), (36, 80, 140), (40, 110, 70), (200, 150, 40)]
    # Fascia: the top fifth, in two colours (the two shops of a repeat).
    rect(rows, 0, 0, 64, 22, lambda x, y: fascia[0] if y > 3 else (30, 30, 30))
    rect(rows, 64, 0, size, 22, lambda x, y: fascia[1] if y > 3 else (30, 30, 30))
    for x0 in (0, 64):
        # window then door
        rect(rows, x0 + 4, 30, x0 + 40, 116, lambda x, y: glass(x, y, 30, 116, sky=(170, 185, 195), deep=(70, 66, 60)))
        rect(rows, x0 + 46, 34, x0 + 60, size, lambda x, y: (88, 62, 44) if not (52 < y < 90) else glass(x, y, 52, 90))
    rect(rows, 0, 116, size, size, lambda x, y: (120, 116, 110))   # stall riser
    return rows


# -- arena ---------------------------------------------------------------------------

def hoardings(size=256):
    """Advertising boards round an arena: bold abstract panels, shapes and no words (one repeat:
    12 m x 3 m, drawn 256 x 64)."""
    h = size // 4
    w = size // 4
    rows = [[(20, 20, 24)] * size for _ in range(h)]
    boards = [((210, 36, 30), (250, 250, 250)), ((30, 60, 160), (250, 200, 30)), ((250, 196, 30), (24, 24, 24)),
              ((20, 130, 76), (250, 250, 250))]
    for i, (bg, fg) in enumerate(boards):
        x0 = i * w
        for y in range(5, h - 5):
            for x in range(x0 + 2, x0 + w - 2):
                lx, ly = x - x0 - w / 2, y - h / 2
                if i == 0:
                    on = 9 < math.hypot(lx + 14, ly) < 16 or (abs(ly) < 4 and 2 < lx < 24)   # ring and bar
                elif i == 1:
                    on = (x + y) % 16 < 6 and abs(ly) < 16                                     # diagonal stripes
                elif i == 2:
                    on = abs((lx + 40) % 18 - 9) + abs(ly) * 0.6 < 8 and abs((lx + 40) % 18 - 9) + abs(ly) * 0.6 > 3
                else:
                    on = abs(ly - 7 * math.sin(lx / 6.0)) < 4                                  # a wave
                rows[y][x] = fg if on else bg
    return rows


TEXTURES = {
    "asphalt.png": asphalt,
    "paving.png": paving,
    "grass.png": grass,
    "roof.png": roof,
    "drift_asphalt.png": drift_floor,
    "hall_concrete.png": concrete_floor,
    "facade_office.png": facade_office,
    "facade_brick.png": facade_brick,
    "facade_render.png": facade_render,
    "facade_panel.png": facade_panel,
    "shopfront.png": shopfront,
    "hoardings.png": hoardings,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "content", "textures")
    os.makedirs(out, exist_ok=True)
    for name, draw in TEXTURES.items():
        rows = draw()
        write_png(os.path.join(out, name), len(rows[0]), len(rows), rows)
        print(name, f"{len(rows[0])}x{len(rows)}")


if __name__ == "__main__":
    main()
