#!/usr/bin/env python3
"""Draws the house advert that the interstitial overlay shows: a car on an evening road.

Writes content/pictures/advert.png (RGBA). Only the standard library: the picture is drawn
pixel by pixel with soft edges and written as a PNG by hand (zlib + CRCs).
Run from the repository's root:  python3 tools/make_advert.py
"""
import math
import os
import struct
import zlib

W, H = 640, 400


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def clamp01(x):
    return 0.0 if x < 0 else 1.0 if x > 1 else x


def smooth(e0, e1, x):
    t = clamp01((x - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0.0, 0.0, 0.0)] * w for _ in range(h)]

    def blend(self, x, y, colour, alpha):
        if 0 <= x < self.w and 0 <= y < self.h and alpha > 0:
            self.px[y][x] = mix(self.px[y][x], colour, min(alpha, 1.0))

    def fill(self, inside, colour, box=None):
        """inside(x, y) -> coverage 0..1 at the pixel centre (signed-distance shapes give soft edges)."""
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        for y in range(max(0, int(y0)), min(self.h, int(y1) + 1)):
            for x in range(max(0, int(x0)), min(self.w, int(x1) + 1)):
                a = inside(x + 0.5, y + 0.5)
                if a > 0:
                    self.blend(x, y, colour, a)

    def png(self, path):
        rows = bytearray()
        for row in self.px:
            rows.append(0)
            for r, g, b in row:
                rows += bytes((int(clamp01(r) * 255 + 0.5), int(clamp01(g) * 255 + 0.5), int(clamp01(b) * 255 + 0.5), 255))

        def chunk(kind, data):
            c = struct.pack(">I", len(data)) + kind + data
            return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def rounded_box(cx, cy, hw, hh, r):
    def inside(x, y):
        qx, qy = abs(x - cx) - (hw - r), abs(y - cy) - (hh - r)
        d = math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
        return clamp01(0.5 - d)
    return inside


def disc(cx, cy, r):
    return lambda x, y: clamp01(r - math.hypot(x - cx, y - cy) + 0.5)


def polygon(points):
    """Coverage of a convex or concave polygon, with a one-pixel soft edge."""
    def inside(x, y):
        n, wind = len(points), False
        best = 1e9
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                wind = not wind
            ex, ey = bx - ax, by - ay
            t = clamp01(((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey or 1))
            best = min(best, math.hypot(x - ax - ex * t, y - ay - ey * t))
        return clamp01(0.5 + best) if wind else clamp01(0.5 - best)
    return inside


def main():
    c = Canvas(W, H)
    horizon = 250
    # Evening sky: deep blue above, orange at the horizon; a low sun with a halo.
    for y in range(H):
        for x in range(W):
            if y < horizon:
                t = y / horizon
                col = mix((0.10, 0.12, 0.32), (0.98, 0.55, 0.22), t ** 1.6)
                glow = math.exp(-((x - 470) ** 2 + (y - 215) ** 2) / 9000.0)
                col = mix(col, (1.0, 0.85, 0.55), glow * 0.7)
            else:
                t = (y - horizon) / (H - horizon)
                col = mix((0.22, 0.16, 0.22), (0.08, 0.07, 0.09), t)
            c.px[y][x] = col
    c.fill(disc(470, 222, 34), (1.0, 0.93, 0.72), (430, 180, 510, 260))
    # Far hills, then a city skyline in silhouette.
    hills = [(0, horizon)] + [(x, horizon - 18 - 14 * math.sin(x / 57.0) - 9 * math.sin(x / 23.0 + 1)) for x in range(0, W + 1, 8)] + [(W, horizon)]
    c.fill(polygon(hills), (0.36, 0.2, 0.3), (0, horizon - 50, W, horizon + 1))
    x = 0
    k = 0
    while x < W:
        w = 22 + (k * 37) % 30
        h = 30 + (k * 53) % 70
        if not 380 < x < 560:
            c.fill(lambda px, py, x=x, w=w, h=h: 1.0 if x <= px < x + w and horizon - h <= py < horizon else 0.0,
                   (0.2, 0.12, 0.2), (x, horizon - h, x + w, horizon))
            for wy in range(horizon - h + 6, horizon - 4, 9):
                for wx in range(x + 4, x + w - 4, 7):
                    if (wx * 7 + wy * 3 + k) % 5 == 0:
                        c.fill(lambda px, py, wx=wx, wy=wy: 1.0 if wx <= px < wx + 3 and wy <= py < wy + 4 else 0.0,
                               (1.0, 0.8, 0.45), (wx, wy, wx + 3, wy + 4))
        x += w + 3
        k += 1
    # The road running to the horizon, with its centre dashes.
    vx = 320
    c.fill(polygon([(vx - 6, horizon), (vx + 6, horizon), (W + 160, H), (-160, H)]), (0.17, 0.16, 0.19), (0, horizon, W, H))
    for side in (-1, 1):
        c.fill(polygon([(vx + side * 6, horizon), (vx + side * 7, horizon), (vx + side * (W / 2 + 170), H), (vx + side * (W / 2 + 150), H)]),
               (0.85, 0.8, 0.7), (0, horizon, W, H))
    for i in range(7):
        t0, t1 = (i + 0.15) / 7.0, (i + 0.55) / 7.0
        y0, y1 = horizon + (H - horizon) * t0 ** 2, horizon + (H - horizon) * t1 ** 2
        w0, w1 = 0.6 + 5 * t0 ** 2, 0.6 + 5 * t1 ** 2
        c.fill(polygon([(vx - w0, y0), (vx + w0, y0), (vx + w1, y1), (vx - w1, y1)]), (0.95, 0.8, 0.3), (vx - 8, y0 - 1, vx + 8, y1 + 1))
    # A sports car seen from behind and a little above, on the road.
    cx, base = 320, 352
    c.fill(lambda x, y: 0.45 * math.exp(-((x - cx) / 120.0) ** 2 - ((y - base - 4) / 9.0) ** 2), (0, 0, 0), (180, 330, 460, 380))
    for side in (-1, 1):
        c.fill(rounded_box(cx + side * 92, base - 16, 17, 20, 6), (0.05, 0.05, 0.06), (cx + side * 92 - 20, base - 40, cx + side * 92 + 20, base + 6))
    body = [(cx - 118, base - 14), (cx - 122, base - 52), (cx - 100, base - 74), (cx + 100, base - 74), (cx + 122, base - 52), (cx + 118, base - 14)]
    c.fill(polygon(body), (0.82, 0.12, 0.12), (cx - 125, base - 80, cx + 125, base - 10))
    cabin = [(cx - 84, base - 72), (cx - 62, base - 112), (cx + 62, base - 112), (cx + 84, base - 72)]
    c.fill(polygon(cabin), (0.7, 0.09, 0.1), (cx - 90, base - 116, cx + 90, base - 70))
    glass = [(cx - 72, base - 76), (cx - 56, base - 105), (cx + 56, base - 105), (cx + 72, base - 76)]
    c.fill(polygon(glass), (0.16, 0.2, 0.3), (cx - 76, base - 108, cx + 76, base - 74))
    c.fill(polygon([(cx - 50, base - 104), (cx - 40, base - 104), (cx - 62, base - 78), (cx - 70, base - 78)]), (0.45, 0.5, 0.62), (cx - 72, base - 106, cx - 38, base - 76))
    # Spoiler, tail lights glowing, the number plate and the bumper.
    c.fill(rounded_box(cx, base - 80, 112, 4, 2), (0.12, 0.12, 0.14), (cx - 115, base - 86, cx + 115, base - 74))
    for side in (-1, 1):
        c.fill(lambda x, y, s=side: 0.5 * math.exp(-((x - cx - s * 88) / 30.0) ** 2 - ((y - base + 50) / 10.0) ** 2), (1.0, 0.2, 0.15), (cx + side * 88 - 60, base - 70, cx + side * 88 + 60, base - 30))
        c.fill(rounded_box(cx + side * 88, base - 50, 24, 6, 3), (1.0, 0.3, 0.25), (cx + side * 88 - 26, base - 58, cx + side * 88 + 26, base - 42))
    c.fill(rounded_box(cx, base - 34, 26, 9, 2), (0.93, 0.93, 0.88), (cx - 28, base - 45, cx + 28, base - 23))
    c.fill(rounded_box(cx, base - 16, 116, 5, 3), (0.15, 0.15, 0.17), (cx - 120, base - 23, cx + 120, base - 9))
    c.fill(lambda x, y: 1.0 if base - 44 <= y < base - 40 and cx - 116 <= x < cx + 116 and abs(x - cx) > 30 else 0.0, (0.55, 0.06, 0.08), (cx - 118, base - 45, cx + 118, base - 39))
    # A frame of light round the picture.
    c.fill(lambda x, y: 1.0 if x < 4 or y < 4 or x >= W - 4 or y >= H - 4 else 0.0, (0.98, 0.6, 0.2))
    c.png(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "pictures", "advert.png"))


if __name__ == "__main__":
    main()
