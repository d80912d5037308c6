#!/usr/bin/env python3
"""Makes the car models under content/models/ (one glTF 2.0 binary file per body model).

    python3 tools/models/make_cars.py [OUTPUT_FOLDER]     (default: content/models)

Every body is a smooth loft of cross-sections along the car. The side profile (bumper, bonnet,
windscreen, roof, rear window, boot or bed) and each section are curves through a few knots,
rounded at every corner and sampled finely, so panels curve and edges are bevelled; nose and
tail close in a rounded shoulder onto a flat face. The loft carries the wheel arches (cut to
the tyre's radius, flared out over it, with a dark wheel well), the windows with their rubber
seals, and dark shut lines where the doors, bonnet, boot and bumpers meet. Lights, grille, vents,
number plates, mirrors and handles are laid onto the body's surface as small moulded pieces
(each follows the panel under it and stands out of it by its own depth): head and tail lights
are lit lenses in dark housings under clear covers. Wheels are lathed: tyres with sidewalls
and tread grooves, rims with a lip, a barrel and spokes standing out of a deep dish, lug nuts,
ventilated brake discs and calipers. The game finds parts by node and material name:

  nodes:     Car (Body, Wheel_FL, Wheel_FR, Wheel_RL, Wheel_RR, Taillights),
             Spoilers (Spoiler_N_Blade, Spoiler_N_Supports for N = 1, 2, 3)
  materials: Body, Spoiler, SpoilerSupport (painted by the game), Taillights (lit by the game),
             Glass, Chrome, Trim, Rubber, Rim, BrakeDisc, Caliper, Headlights, LightCover
             (see-through), Plate

Sizes follow the car layout of src/scenes/cars.cpp (body extent, body centre height, cabin,
wheel radius; axles and track from the body), so the wheels stand where the game puts them.
Node placements: Body at (0, body centre height, 0), wheels at their hubs, Taillights and each
spoiler's blade and supports at their anchors; a node's meshes lie in its own space (the game
places each node where its part stands, so a node drawn from car space would be moved twice). Axes are glTF's: +y up, front along +z, +x the
car's left (the script builds in the game's axes, x to the right, and mirrors on writing).
The game simplifies every mesh for distance itself (front/mesh_lods.cpp), so the files hold
only the full detail. Only the Python standard library is needed.
"""
import bisect
import json
import math
import os
import struct
import sys

# model: body extent (x, y, z), body centre height, cabin extent (x, y, z), cabin offset along z, wheel radius
SHAPES = {
    "hatch":    ((1.70, 0.62, 3.90), 0.68, (1.50, 0.52, 2.00), -0.25, 0.31),
    "sedan":    ((1.76, 0.60, 4.40), 0.68, (1.52, 0.50, 2.20), -0.10, 0.33),
    "coupe":    ((1.78, 0.56, 4.30), 0.64, (1.46, 0.44, 1.80), -0.25, 0.33),
    "pickup":   ((1.86, 0.74, 4.70), 0.80, (1.70, 0.62, 1.60), 0.70, 0.37),
    "muscle":   ((1.84, 0.62, 4.60), 0.68, (1.50, 0.46, 1.90), -0.35, 0.34),
    "wagon":    ((1.78, 0.62, 4.60), 0.68, (1.56, 0.54, 2.90), -0.45, 0.33),
    "suv":      ((1.90, 0.80, 4.50), 0.86, (1.72, 0.62, 2.70), -0.30, 0.38),
    "roadster": ((1.74, 0.52, 4.00), 0.60, (1.40, 0.32, 1.00), -0.55, 0.32),
    "super":    ((1.92, 0.50, 4.50), 0.58, (1.46, 0.40, 1.70), -0.15, 0.34),
}
WHEEL_WIDTH = 0.24

# name: base colour (r, g, b, a; a below 1 is see-through), metallic, roughness, emission (r, g, b)
MATERIALS = {
    "Body":           ((0.80, 0.80, 0.82, 1), 0.6, 0.3, (0, 0, 0)),
    "Spoiler":        ((0.08, 0.08, 0.09, 1), 0.3, 0.4, (0, 0, 0)),
    "SpoilerSupport": ((0.20, 0.20, 0.22, 1), 0.3, 0.5, (0, 0, 0)),
    "Glass":          ((0.035, 0.05, 0.06, 1), 0.0, 0.03, (0, 0, 0)),
    "Chrome":         ((0.86, 0.87, 0.90, 1), 1.0, 0.08, (0, 0, 0)),
    "Trim":           ((0.035, 0.035, 0.04, 1), 0.0, 0.65, (0, 0, 0)),
    "Rubber":         ((0.04, 0.04, 0.045, 1), 0.0, 0.9, (0, 0, 0)),
    "Rim":            ((0.70, 0.71, 0.74, 1), 1.0, 0.22, (0, 0, 0)),
    "BrakeDisc":      ((0.40, 0.40, 0.42, 1), 1.0, 0.45, (0, 0, 0)),
    "Caliper":        ((0.72, 0.07, 0.05, 1), 0.2, 0.4, (0, 0, 0)),
    "Headlights":     ((0.95, 0.95, 0.92, 1), 0.0, 0.1, (1.0, 1.0, 0.92)),
    "Taillights":     ((0.45, 0.02, 0.02, 1), 0.0, 0.2, (0.25, 0.0, 0.0)),
    "LightCover":     ((0.90, 0.92, 0.95, 0.18), 0.0, 0.02, (0, 0, 0)),
    "Plate":          ((0.88, 0.88, 0.84, 1), 0.0, 0.55, (0, 0, 0)),
}


def lerp(a, b, t):
    return a + (b - a) * t


def smooth(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(a):
    n = math.sqrt(dot(a, a))
    return (a[0] / n, a[1] / n, a[2] / n) if n > 1e-12 else (0.0, 1.0, 0.0)


def hermite(p0, p1, m0, m1, t):
    t2, t3 = t * t, t * t * t
    h00, h10, h01, h11 = 2 * t3 - 3 * t2 + 1, t3 - 2 * t2 + t, -2 * t3 + 3 * t2, t3 - t2
    return tuple(h00 * a + h10 * b + h01 * c + h11 * d for a, b, c, d in zip(p0, m0, p1, m1))


def curve(knots, sharp, counts):
    """Samples a smooth curve through 2D knots: counts[i] pieces between knot i and i+1; a
    sharp knot is a corner (each side leaves along its own chord), the others are passed
    through smoothly. The last knot's tangent is horizontal (the centre line of a section)."""
    n = len(knots)
    out = [knots[0]]
    for i in range(n - 1):
        a, b = knots[i], knots[i + 1]
        chord = (b[0] - a[0], b[1] - a[1])
        length = math.hypot(*chord)

        def tangent(k, toward):
            if sharp[k] or k == 0:
                d = toward
            elif k == n - 1:
                d = (-1.0, 0.0)
            else:
                p, q = knots[k - 1], knots[k + 1]
                d = (q[0] - p[0], q[1] - p[1])
            ln = math.hypot(*d) or 1.0
            return (d[0] / ln * length, d[1] / ln * length)
        m0 = tangent(i, chord)
        m1 = tangent(i + 1, chord)
        for s in range(1, counts[i] + 1):
            out.append(hermite(a, b, m0, m1, s / counts[i]) if counts[i] > 1 else b)
    return out


def rounded_polyline(points, radius, samples=8):
    """A polyline with each inner corner replaced by a quadratic curve cutting at most
    `radius` (and 40 % of either side) off it."""
    out = [points[0]]
    for i in range(1, len(points) - 1):
        p, k, q = points[i - 1], points[i], points[i + 1]
        r = radius[i] if isinstance(radius, (list, tuple)) else radius
        dp, dq = math.hypot(p[0] - k[0], p[1] - k[1]), math.hypot(q[0] - k[0], q[1] - k[1])
        d1, d2 = min(r, 0.4 * dp), min(r, 0.4 * dq)
        a = (k[0] + (p[0] - k[0]) * d1 / dp, k[1] + (p[1] - k[1]) * d1 / dp)
        b = (k[0] + (q[0] - k[0]) * d2 / dq, k[1] + (q[1] - k[1]) * d2 / dq)
        for s in range(samples + 1):
            t = s / samples
            out.append(((1 - t) ** 2 * a[0] + 2 * t * (1 - t) * k[0] + t * t * b[0],
                        (1 - t) ** 2 * a[1] + 2 * t * (1 - t) * k[1] + t * t * b[1]))
    out.append(points[-1])
    return out


class MeshBuilder:
    """Triangles by material; each triangle turns counter-clockwise round its outward normal."""

    def __init__(self):
        self.groups = {}   # material -> (positions, normals, indices, vertex map)

    def group(self, material):
        return self.groups.setdefault(material, ([], [], [], {}))

    def vertex(self, material, p, n, key=None):
        pos, nor, _, seen = self.group(material)
        if key is None:   # the same point with the same normal is shared
            key = (round(p[0], 5), round(p[1], 5), round(p[2], 5), round(n[0], 3), round(n[1], 3), round(n[2], 3))
        if key in seen:
            return seen[key]
        pos.append(p)
        nor.append(n)
        i = len(pos) - 1
        seen[key] = i
        return i

    def tri(self, material, a, b, c):
        self.group(material)[2].extend((a, b, c))

    def flat_tri(self, material, a, b, c, outward=None):
        n = norm(cross(sub(b, a), sub(c, a)))
        if outward is not None and dot(n, outward) < 0:
            b, c = c, b
            n = (-n[0], -n[1], -n[2])
        i = [self.vertex(material, p, n) for p in (a, b, c)]
        self.tri(material, *i)

    def flat_quad(self, material, a, b, c, d, outward=None):
        self.flat_tri(material, a, b, c, outward)
        self.flat_tri(material, a, c, d, outward)

    def oriented_quad(self, material, idx, outward):
        pos = self.group(material)[0]
        a, b, c, d = idx
        n = cross(sub(pos[b], pos[a]), sub(pos[c], pos[a]))
        if dot(n, n) < 1e-16:
            n = cross(sub(pos[c], pos[a]), sub(pos[d], pos[a]))
        if dot(n, outward) < 0:
            a, b, c, d = a, d, c, b
        self.tri(material, a, b, c)
        self.tri(material, a, c, d)

    def grid(self, material, rows, closed=False, hint=None, flip=False, normals=None):
        """A smoothly shaded sheet through rows of points (each row the same length; closed:
        each row is a loop). Normals come from the grid itself, turned to agree with hint (a
        direction, or a function of the point) when given, else by the rows' order."""
        nr, nc = len(rows), len(rows[0])
        key = object()
        ids = []
        for i in range(nr):
            row = []
            for j in range(nc):
                p = rows[i][j]
                if normals is not None:
                    n = normals[i][j]
                else:
                    jm, jp = (j - 1) % nc if closed else max(j - 1, 0), (j + 1) % nc if closed else min(j + 1, nc - 1)
                    im, ip = max(i - 1, 0), min(i + 1, nr - 1)
                    du, dv = sub(rows[i][jp], rows[i][jm]), sub(rows[ip][j], rows[im][j])
                    n = cross(du, dv)
                    if dot(n, n) < 1e-18:   # a pole: the next row's direction
                        n = cross(sub(rows[min(i + 1, nr - 1)][jp], rows[min(i + 1, nr - 1)][jm]), dv)
                    n = norm(n)
                    if flip:
                        n = mul(n, -1)
                    if hint is not None:
                        h = hint(p) if callable(hint) else hint
                        if dot(n, h) < 0:
                            n = mul(n, -1)
                row.append(self.vertex(material, p, n, (key, i, j)))
            ids.append(row)
        nor = self.group(material)[1]
        for i in range(nr - 1):
            for j in range(nc if closed else nc - 1):
                j2 = (j + 1) % nc
                q = (ids[i][j], ids[i + 1][j], ids[i + 1][j2], ids[i][j2])
                out = add(add(nor[q[0]], nor[q[1]]), add(nor[q[2]], nor[q[3]]))
                self.oriented_quad(material, q, out)

    def lathe(self, material, profile, segments, centre=(0.0, 0.0, 0.0), a0=0.0, a1=2 * math.pi):
        """A surface of revolution about x: profile points (radius, x) in order with the
        outside on the left of travel (x increasing along the outermost face)."""
        full = abs(a1 - a0 - 2 * math.pi) < 1e-9
        cols = segments if full else segments + 1
        rows = []
        for r, x in profile:
            row = []
            for s in range(cols):
                a = a0 + (a1 - a0) * s / segments
                row.append((centre[0] + x, centre[1] + r * math.sin(a), centre[2] + r * math.cos(a)))
            rows.append(row)
        # Normals from the profile: (-dr, dx) in its plane.
        normals = []
        for k in range(len(profile)):
            p, q = profile[max(k - 1, 0)], profile[min(k + 1, len(profile) - 1)]
            dr, dx = q[0] - p[0], q[1] - p[1]
            ln = math.hypot(dr, dx) or 1.0
            nx, nr = -dr / ln, dx / ln
            row = []
            for s in range(cols):
                a = a0 + (a1 - a0) * s / segments
                row.append((nx, nr * math.sin(a), nr * math.cos(a)))
            normals.append(row)
        self.grid(material, rows, closed=full, normals=normals)

    def ellipsoid(self, material, centre, radii, seg=12, rings=7, squareness=1.0):
        """A rounded block: an ellipsoid, or with squareness above 1 a squarer superellipsoid."""
        def sgnpow(v, e):
            return math.copysign(abs(v) ** e, v)
        e = 1.0 / squareness
        rows = []
        for i in range(rings + 1):
            v = -math.pi / 2 + math.pi * i / rings
            row = []
            for s in range(seg):
                u = 2 * math.pi * s / seg
                x = sgnpow(math.cos(v), e) * sgnpow(math.cos(u), e)
                y = sgnpow(math.sin(v), e)
                z = sgnpow(math.cos(v), e) * sgnpow(math.sin(u), e)
                row.append((centre[0] + radii[0] * x, centre[1] + radii[1] * y, centre[2] + radii[2] * z))
            rows.append(row)
        self.grid(material, rows, closed=True, hint=lambda p: sub(p, centre))

    def box(self, material, centre, size, bevel=0.0):
        """A box, its edges rounded by bevel metres (a squared superellipsoid when bevelled)."""
        if bevel <= 0:
            cx, cy, cz = centre
            hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
            for axis in range(3):
                for s in (-1, 1):
                    o = [0, 0, 0]
                    o[axis] = s
                    u, v = [(1, 2), (0, 2), (0, 1)][axis]
                    corners = []
                    for du, dv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                        p = [0.0, 0.0, 0.0]
                        p[axis] = s * [hx, hy, hz][axis]
                        p[u] = du * [hx, hy, hz][u]
                        p[v] = dv * [hx, hy, hz][v]
                        corners.append((p[0] + cx, p[1] + cy, p[2] + cz))
                    self.flat_quad(material, *corners, outward=tuple(o))
            return
        self.rounded_box(material, centre, size, bevel)

    def rounded_box(self, material, centre, size, r, seg=2):
        """A box with rounded edges of radius r: each face a flat quad, edges and corners
        quarter rounds of seg steps, smoothly shaded."""
        h = [size[0] / 2, size[1] / 2, size[2] / 2]
        r = min(r, h[0] * 0.95, h[1] * 0.95, h[2] * 0.95)
        inner = [h[0] - r, h[1] - r, h[2] - r]
        # A lat-long sphere of (4 * seg) around and (2 * seg) down, split at the quarter
        # meridians and the equator so the flat faces fall between the split rows.
        around = []
        for q in range(4):
            for s in range(seg + 1):
                around.append((q, math.pi / 2 * (q + s / seg)))
        rows = []
        downs = []
        for hemi in (0, 1):
            for s in range(seg + 1):
                downs.append((hemi, -math.pi / 2 + math.pi / 2 * (hemi + s / seg)))
        for hemi, v in downs:
            row = []
            for q, u in around:
                n = (math.cos(v) * math.cos(u), math.sin(v), math.cos(v) * math.sin(u))
                ox = inner[0] if n[0] > 1e-9 or (abs(n[0]) <= 1e-9 and q in (0, 3)) else -inner[0]
                oz = inner[2] if n[2] > 1e-9 or (abs(n[2]) <= 1e-9 and q in (0, 1)) else -inner[2]
                oy = inner[1] if hemi == 1 else -inner[1]
                row.append(((centre[0] + ox + r * n[0], centre[1] + oy + r * n[1], centre[2] + oz + r * n[2]), n))
            rows.append(row)
        pts = [[p for p, _ in row] for row in rows]
        nor = [[n for _, n in row] for row in rows]
        self.grid(material, pts, closed=True, normals=nor)
        # The flat top and bottom faces between the poles' four corners.
        for sy in (-1, 1):
            c = [(centre[0] + ax * inner[0], centre[1] + sy * h[1], centre[2] + az * inner[2])
                 for ax, az in ((1, 1), (-1, 1), (-1, -1), (1, -1))]
            n = (0, sy, 0)
            i = [self.vertex(material, p, n) for p in c]
            self.oriented_quad(material, i, n)

    def cylinder_z(self, material, centre, radius, z0, z1, segments=12, inner=None):
        """A tube along z from z0 to z1 (relative to centre), open at the back, with a rolled
        lip and, given inner, a dark bore of that radius."""
        cx, cy, cz = centre
        prof = [(radius * 0.96, z0), (radius, z0 + 0.01), (radius, z1 - 0.008), (radius * 0.94, z1)]
        if inner:
            prof += [(inner, z1 - 0.004), (inner, z1 - 0.05)]
        rows = []
        for r, z in prof:
            rows.append([(cx + r * math.cos(2 * math.pi * s / segments), cy + r * math.sin(2 * math.pi * s / segments), cz + z)
                         for s in range(segments)])
        self.grid(material, rows, closed=True, flip=True)

    def translated(self, offset):
        for pos, _, _, _ in self.groups.values():
            for i, p in enumerate(pos):
                pos[i] = (p[0] - offset[0], p[1] - offset[1], p[2] - offset[2])
        return self

    def mirrored_x(self):
        for pos, nor, idx, _ in self.groups.values():
            for i, p in enumerate(pos):
                pos[i] = (-p[0], p[1], p[2])
            for i, n in enumerate(nor):
                nor[i] = (-n[0], n[1], n[2])
            for t in range(0, len(idx), 3):
                idx[t + 1], idx[t + 2] = idx[t + 2], idx[t + 1]
        return self

    def triangles(self):
        return sum(len(g[2]) // 3 for g in self.groups.values())


# [SECTION] body shape

TWO_DOORS = ("coupe", "muscle", "roadster", "super", "pickup")
# Pieces between the section knots (bottom centre, well, sill edge, rocker, waist, upper side,
# shoulder, window base, roof rail, roof edge, top centre).
BANDS = (1, 1, 1, 2, 2, 1, 2, 3, 3, 3)
SHARP = (True, True, True, False, False, False, True, True, True, False, False)
END_ZONE = 0.15   # the length over which nose and tail round off onto their flat faces
END_FACE = (0.74, 0.52)   # the flat face's share of the section's width and height


class Car:
    def __init__(self, model):
        (bw, bh, bl), by, (cw, ch, cl), cz, wr = SHAPES[model]
        self.model = model
        self.W, self.H, self.L, self.bodyY = bw, bh, bl, by
        self.cabinW, self.cabinH, self.cabinL, self.cabinZ = cw, ch, cl, cz
        self.wheelR = wr
        self.axle = bl / 2 - 0.85
        self.track = bw / 2 - 0.10
        self.floor = by - bh / 2          # sill height
        self.belt = by + bh / 2           # belt line
        self.roof = self.belt + ch
        self.front, self.rear = bl / 2, -bl / 2
        self.archR = wr + 0.055
        knots = self.top_profile()
        corner = [0.0] + [0.10] * (len(knots) - 2) + [0.0]
        dense = rounded_polyline(knots, corner)
        self.profile_knots = knots
        self.dense = list(reversed(dense))   # rising z
        self.dense_z = [p[0] for p in self.dense]
        self.cf, self.cr = cz + cl / 2, cz - cl / 2
        self._sections = {}
        self.seams = self.shut_lines()

    def top_profile(self):
        """(z, y) points of the top line from the front bumper to the rear."""
        f, r, belt, roof = self.front, self.rear, self.belt, self.roof
        cf, cr = self.cabinZ + self.cabinL / 2, self.cabinZ - self.cabinL / 2
        nose = self.floor + 0.62 * self.H
        m = self.model
        if m == "roadster":
            return [(f, nose), (f - 0.25, belt - 0.05), (cf + 0.25, belt), (cf - 0.05, belt + self.cabinH),
                    (cf - 0.15, belt + 0.08), (cr - 0.2, belt + 0.06), (r + 0.35, belt + 0.02), (r, self.floor + 0.6 * self.H)]
        if m == "super":
            return [(f, self.floor + 0.35 * self.H), (f - 0.35, belt - 0.12), (cf + 0.55, belt - 0.02), (cf - 0.15, roof),
                    (cr + 0.35, roof - 0.02), (cr - 0.45, belt + 0.12), (r + 0.12, belt + 0.06), (r, self.floor + 0.7 * self.H)]
        if m == "pickup":
            return [(f, nose), (f - 0.15, belt - 0.03), (cf + 0.55, belt + 0.02), (cf - 0.05, roof),
                    (cr + 0.08, roof), (cr, belt + 0.06), (cr - 0.02, belt), (r, belt)]
        if m in ("wagon", "suv"):
            return [(f, nose), (f - 0.15, belt - 0.04), (cf + 0.55, belt + 0.02), (cf - 0.1, roof),
                    (r + 0.18, roof - 0.02), (r + 0.04, belt + 0.05), (r, self.floor + 0.62 * self.H)]
        if m == "hatch":
            return [(f, nose), (f - 0.15, belt - 0.04), (cf + 0.5, belt + 0.02), (cf - 0.1, roof),
                    (cr + 0.15, roof - 0.02), (r + 0.12, belt + 0.12), (r, self.floor + 0.62 * self.H)]
        if m == "coupe":
            return [(f, nose), (f - 0.2, belt - 0.05), (cf + 0.6, belt), (cf - 0.05, roof),
                    (cr + 0.35, roof - 0.03), (r + 0.5, belt + 0.08), (r + 0.08, belt + 0.05), (r, self.floor + 0.6 * self.H)]
        if m == "muscle":
            return [(f, nose + 0.05), (f - 0.1, belt), (cf + 0.45, belt + 0.02), (cf - 0.1, roof),
                    (cr + 0.3, roof - 0.02), (cr - 0.25, belt + 0.06), (r + 0.1, belt + 0.06), (r, self.floor + 0.66 * self.H)]
        # sedan
        return [(f, nose), (f - 0.15, belt - 0.04), (cf + 0.55, belt + 0.02), (cf - 0.1, roof),
                (cr + 0.2, roof - 0.02), (cr - 0.35, belt + 0.06), (r + 0.1, belt + 0.04), (r, self.floor + 0.62 * self.H)]

    def top(self, z):
        d = self.dense
        if z >= d[-1][0]:
            return d[-1][1]
        if z <= d[0][0]:
            return d[0][1]
        i = bisect.bisect_right(self.dense_z, z)
        (z0, y0), (z1, y1) = d[i - 1], d[i]
        t = (z - z0) / (z1 - z0) if z1 != z0 else 0
        return lerp(y0, y1, t)

    def slope(self, z):
        return (self.top(z + 0.02) - self.top(z - 0.02)) / 0.04

    def half_width(self, z):
        # Plan view: rounded nose and tail.
        t_front = (z - (self.front - 0.55)) / 0.55
        t_rear = ((self.rear + 0.45) - z) / 0.45
        w = self.W / 2
        if t_front > 0:
            w *= 1 - 0.10 * t_front * t_front
        if t_rear > 0:
            w *= 1 - 0.07 * t_rear * t_rear
        return w

    def arch(self, z):
        """How much of an arch is at z (1 over the wheel, 0 clear of it) and the arch's top there."""
        y = self.floor
        flare = 0.0
        for az in (self.axle, -self.axle):
            dz = z - az
            ra = self.archR
            if abs(dz) < ra:
                y = max(y, self.wheelR + math.sqrt(ra * ra - dz * dz))
            t = abs(dz) / (ra + 0.22)
            if t < 1:
                flare = max(flare, math.cos(t * math.pi / 2) ** 2)
        return y, flare

    def greenhouse(self, z):
        g = smooth((self.top(z) - self.belt - 0.04) / max(self.cabinH * 0.6, 0.1))
        if self.model == "roadster":
            g = min(g, 0.25)
        return g

    def knots(self, z):
        """Knots of the right half (x >= 0) of the section at z, bottom centre to top centre."""
        w = self.half_width(z)
        yt = self.top(z)
        belt = min(self.belt, yt - 0.03)
        yb = self.floor
        ya, flare = self.arch(z)
        g = self.greenhouse(z)
        wr = self.cabinW / 2 * 0.96
        fl = flare * (0.035 if self.model in ("muscle", "super", "suv", "pickup") else 0.022)
        mid = max(lerp(yb, belt, 0.45), ya + 0.03)
        low = min(max(ya + 0.012, yb + 0.09), mid - 0.01)
        return [
            (0.0, yb + 0.02),
            (w * 0.66, ya + 0.005),
            (w * 0.92 + fl * 0.5, ya),
            (w * 0.985 + fl, low),
            (w + fl * 0.7, mid),
            (w * 0.99, belt - 0.06),
            (w * 0.955, belt - 0.01),
            (lerp(w * 0.90, wr, g), lerp(belt + 0.01, belt + 0.05, g)),
            (lerp(w * 0.72, wr * 0.90, g), lerp(yt - 0.012, yt - 0.06, g)),
            (lerp(w * 0.42, wr * 0.62, g), yt - 0.002),
            (0.0, yt + 0.004),
        ]

    def section(self, z):
        """The right half of the section at z as sampled points (x, y)."""
        key = round(z, 4)
        hit = self._sections.get(key)
        if hit is not None:
            return hit
        pts = curve(self.knots(z), SHARP, BANDS)
        # Nose and tail: the section shrinks about its middle onto the flat end face.
        d = min(self.front - z, z - self.rear)
        if d < END_ZONE:
            t = 1 - max(d, 0.0) / END_ZONE
            round_off = 1 - math.sqrt(max(0.0, 1 - t * t))
            fx, fy = 1 - (1 - END_FACE[0]) * round_off, 1 - (1 - END_FACE[1]) * round_off
            yc = (pts[0][1] + pts[-1][1]) / 2
            pts = [(x * fx, yc + (y - yc) * fy) for x, y in pts]
        if len(self._sections) > 20000:
            self._sections.clear()
        self._sections[key] = pts
        return pts

    # [SECTION] surface queries (for parts laid onto the body)

    def side_x(self, y, z):
        """The body's right side at height y (None where the side does not reach y)."""
        pts = self.section(z)
        best = None
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            if (y0 - y) * (y1 - y) <= 0 and y0 != y1:
                x = lerp(x0, x1, (y - y0) / (y1 - y0))
                best = x if best is None else max(best, x)
        return best

    def top_y(self, x, z):
        pts = self.section(z)
        x = abs(x)
        best = None
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            if (x0 - x) * (x1 - x) <= 0 and x0 != x1:
                y = lerp(y0, y1, (x - x0) / (x1 - x0))
                best = y if best is None else max(best, y)
        return best

    def inside(self, x, y, z):
        pts = self.section(z)
        poly = pts + [(0.0, pts[-1][1]), (0.0, pts[0][1])]
        x = abs(x)
        c = False
        for (x0, y0), (x1, y1) in zip(poly, poly[1:] + poly[:1]):
            if (y0 > y) != (y1 > y) and x < x0 + (x1 - x0) * (y - y0) / (y1 - y0):
                c = not c
        return c

    def end_z(self, x, y, front=True):
        """The body's nose (or tail) face at (x, y): its z, or None."""
        end = self.front if front else self.rear
        s = -1 if front else 1
        if self.inside(x, y, end + s * 0.0005):
            return end
        lo, hi = 0.0005, END_ZONE * 1.6
        if not self.inside(x, y, end + s * hi):
            return None
        for _ in range(14):
            m = (lo + hi) / 2
            if self.inside(x, y, end + s * m):
                hi = m
            else:
                lo = m
        return end + s * hi

    def project(self, view, a, b, offset):
        """A point of the surface seen along a view ('side': a=z, b=y on the right; 'front',
        'rear': a=x, b=y; 'top': a=x, b=z), lifted off it by offset; None off the body."""
        if view == "side":
            x = self.side_x(b, a)
            return None if x is None else (x + offset, b, a)
        if view == "top":
            y = self.top_y(a, b)
            return None if y is None else (a, y + offset, b)
        z = self.end_z(a, b, view == "front")
        if z is None:
            return None
        return (a, b, z + offset if view == "front" else z - offset)

    def piece(self, mb, material, view, centre, size, depth, roundness=4.0, rings=None, seg=16, wall=0.006,
              bulge=0.0, mirror=False, tilt=0.0):
        """A moulded piece laid onto the body: a rounded rectangle (superellipse of exponent
        roundness) of size (along a, along b) centred at centre (a, b) in a view's plane,
        standing depth off the surface with a bevelled edge that reaches wall into it."""
        ca, cb = centre
        ha, hb = size[0] / 2, size[1] / 2
        e = 2.0 / roundness
        rings = rings or [(0.0, 1.0), (0.85, 1.0), (1.0, 0.4), (1.0, -wall / max(depth, 1e-4))]
        nrm = {"side": (1, 0, 0), "front": (0, 0, 1), "rear": (0, 0, -1), "top": (0, 1, 0)}[view]
        rows = []
        for s, lift in rings:
            row = []
            for k in range(seg):
                u = 2 * math.pi * k / seg
                cu, su = math.cos(u), math.sin(u)
                pa = ca + ha * s * math.copysign(abs(cu) ** e, cu)
                pb = cb + hb * s * math.copysign(abs(su) ** e, su)
                pa += tilt * (pb - cb)
                dome = bulge * (1 - s * s)
                p = self.project(view, pa, pb, depth * lift + dome)
                if p is None:
                    return False
                row.append(p)
            rows.append(row)
        # The centre: a fan of tiny quads from the middle point.
        centre_p = self.project(view, ca, cb, depth + bulge)
        if centre_p is None:
            return False
        rows[0] = [centre_p] * seg
        target = mb
        if mirror:
            rows = [[(-p[0], p[1], p[2]) for p in row] for row in rows]
            nrm = (-nrm[0], nrm[1], nrm[2])
        target.grid(material, rows, closed=True, hint=nrm)
        return True

    # [SECTION] panels

    def shut_lines(self):
        """(z, which bands) of the dark lines where doors, bonnet and boot meet the body."""
        cf, cr = self.cf, self.cr
        ra = self.archR
        lines = []
        door_front = min(cf + 0.02, self.axle - ra - 0.06)
        if self.model in TWO_DOORS:
            door_back = max(self.cabinZ - 0.25, -self.axle + ra + 0.12) if self.model != "pickup" else cr + 0.04
            doors = [door_front, door_back]
        else:
            door_back = max(cr + 0.06, -self.axle + ra + 0.06)
            doors = [door_front, self.cabinZ + 0.08 if self.model != "wagon" else self.cabinZ + 0.25, door_back]
        if self.model == "roadster":
            doors = [min(cf + 0.1, self.axle - ra - 0.06), self.cabinZ - 0.45]
        self.doors = doors
        for z in doors:
            lines.append((z, "side"))
        # The bumpers' joins with the wings, below the shoulder.
        lines.append((self.front - 0.3, "bumper"))
        lines.append((self.rear + 0.3, "bumper"))
        # Bonnet: behind the nose and at the scuttle below the windscreen.
        knots = self.profile_knots
        lines.append((self.front - 0.2, "top"))
        lines.append((knots[2][0] + 0.03 if self.model != "super" else knots[2][0] + 0.05, "top"))
        if self.model in ("sedan", "coupe", "muscle"):
            lines.append((knots[-3][0] - 0.04, "top"))   # the boot lid
        return lines

    def band_material(self, band, sub, z):
        """The material of one piece of the loft: band between section knots, sub its piece."""
        if band <= 1:
            return "Trim"
        g = self.greenhouse(z)
        m = self.model
        top_band = band >= 7
        # Windows.
        if band == 7 and g > 0.55 and m != "roadster":
            pillars = [self.cf + 0.05, self.cabinZ + (0.35 if m == "pickup" else 0.1), self.cr + 0.05]
            if m in TWO_DOORS:
                pillars = [self.cf + 0.05, self.cr + 0.05]
            if m == "wagon":
                pillars = [self.cf + 0.05, self.cabinZ + 0.28, self.cr + 0.55, self.cr + 0.05]
            if m == "suv":
                pillars = [self.cf + 0.05, self.cabinZ + 0.15, self.cr + 0.5, self.cr + 0.05]
            if m == "super":
                pillars = [self.cf + 0.05, self.cabinZ - 0.2]
            inner = any(abs(z - p) < 0.06 for p in pillars[1:-1])
            if not inner and pillars[-1] - 0.02 < z < pillars[0] + 0.08:
                return "Glass"
        slope = self.slope(z)
        rear_glass = 0.28 if m in ("coupe", "muscle") else 0.45   # a fastback's window lies flatter
        if band in (8, 9) and g > 0.3 and (slope < -0.45 or slope > rear_glass) and not (band == 8 and sub == 0):
            return "Glass"   # windscreen and rear window
        if m == "roadster" and band in (8, 9) and g > 0.15 and self.slope(z) < -0.45 and not (band == 8 and sub == 0):
            return "Glass"
        if m == "roadster" and band == 9 and self.cr - 0.15 < z < self.cf - 0.1 and self.slope(z) > -0.3:
            return "Trim"   # the open cockpit seen from above
        if m == "super" and band == 9 and self.rear + 0.35 < z < self.cr - 0.1 and sub >= 1:
            return "Trim"   # the engine cover's louvres
        # Shut lines.
        for sz, where in self.seams:
            if abs(z - sz) < 0.005:
                if where == "side" and 3 <= band <= 6:
                    return "Trim"
                if where == "bumper" and 3 <= band <= 4:
                    return "Trim"
                if where == "top" and (band >= 8 or (band == 7 and g < 0.3)) and g < 0.3:
                    return "Trim"
        if m in ("suv", "pickup") and band == 2:
            return "Trim"   # dark cladding along the sills
        return "Body"

    def material_at(self, band, sub, z):
        m = self.band_material(band, sub, z)
        if m == "Glass":
            # A rubber seal round every window.
            for dz in (-0.018, 0.018):
                if self.band_material(band, sub, z + dz) != "Glass":
                    return "Trim"
            if band == 7 and sub in (0, BANDS[7] - 1):
                return "Trim"
            if band in (8, 9) and band == 8 and sub == 1:
                return "Trim"
        return m

    def stations(self):
        f, r = self.front, self.rear
        zs = set()
        n = int((f - r) / 0.07)
        for i in range(n + 1):
            zs.add(lerp(f, r, i / n))
        for az in (self.axle, -self.axle):
            for k in range(-6, 7):
                zs.add(az + self.archR * k / 6)
        for end, s in ((f, -1), (r, 1)):
            for k in range(1, 6):
                t = k / 6
                zs.add(end + s * END_ZONE * (1 - math.cos(t * math.pi / 2)))
        # Where a piece changes material: a station on each side of the change.
        fine = 0.004
        subs = [(b, j) for b in range(len(BANDS)) for j in range(BANDS[b])]
        prev = None
        z = f
        while z >= r:
            mats = tuple(self.material_at(b, j, z) for b, j in subs)
            if prev is not None and mats != prev[1]:
                zs.add(z + fine * 0.5)
            prev = (z, mats)
            z -= fine
        zs = sorted((z for z in zs if r <= z <= f), reverse=True)
        merged = [zs[0]]
        for z in zs[1:]:
            if merged[-1] - z > 0.004:
                merged.append(z)
        if merged[-1] != r:
            merged.append(r)
        return merged

    def body(self):
        mb = MeshBuilder()
        zs = self.stations()
        half_count = sum(BANDS) + 1
        band_of = []
        for b, cnt in enumerate(BANDS):
            for j in range(cnt):
                band_of.append((b, j))
        rings = []
        for z in zs:
            half = self.section(z)
            rings.append([(x, y, z) for x, y in half] + [(-x, y, z) for x, y in reversed(half[1:-1])])
        n = len(rings[0])
        # Normals from the loft grid; at a sharp knot each side has its own.
        def across(i, k, side):
            ring = rings[i]
            if side < 0:
                return sub(ring[k], ring[(k - 1) % n])
            if side > 0:
                return sub(ring[(k + 1) % n], ring[k])
            return sub(ring[(k + 1) % n], ring[(k - 1) % n])

        def normal(i, k, side):
            a = rings[max(i - 1, 0)][k]
            b = rings[min(i + 1, len(rings) - 1)][k]
            nn = norm(cross(across(i, k, side), sub(a, b)))
            p = rings[i][k]
            axis = (0, (self.floor + self.top(p[2])) / 2, p[2])
            if dot(nn, sub(p, axis)) < 0:
                nn = mul(nn, -1)
            return nn

        def knot_index(k):
            # Which section knot ring point k is (or None), on either half.
            kk = k if k < half_count else n - k
            acc = 0
            for idx, cnt in enumerate(BANDS):
                if kk == acc:
                    return idx
                acc += cnt
            return len(BANDS) if kk == acc else None

        for i in range(len(rings) - 1):
            zmid = (zs[i] + zs[i + 1]) / 2
            for k in range(n):
                k2 = (k + 1) % n
                right = k < half_count - 1
                piece = band_of[k] if right else band_of[n - 1 - k]
                mat = self.material_at(piece[0], piece[1], zmid)
                corners = []
                for ii, kk, toward in ((i, k, 1), (i + 1, k, 1), (i + 1, k2, -1), (i, k2, -1)):
                    ki = knot_index(kk)
                    sharp = ki is not None and ki < len(SHARP) and SHARP[ki]
                    side = toward if sharp else 0
                    corners.append(mb.vertex(mat, rings[ii][kk], normal(ii, kk, side), (ii, kk, side)))
                p = rings[i][k]
                outward = sub(p, (0, (self.floor + self.top(p[2])) / 2, p[2]))
                mb.oriented_quad(mat, corners, outward)
        # The flat end faces.
        for ring, out in ((rings[0], (0, 0, 1)), (rings[-1], (0, 0, -1))):
            cy = sum(p[1] for p in ring) / len(ring)
            c = (0.0, cy, ring[0][2])
            for k in range(n):
                mb.flat_tri("Body", c, ring[k], ring[(k + 1) % n], outward=out)
        self.details(mb)
        return mb

    # [SECTION] details laid onto the body

    def face(self, front):
        """(bottom, top) of the nose's or tail's face."""
        end = self.front if front else self.rear
        return self.floor, self.top(end - 0.02 if front else end + 0.02)

    def both(self, fn):
        for s in (1, -1):
            fn(s)

    def details(self, mb):
        m = self.model
        W, f, r = self.W, self.front, self.rear
        yb, yt = self.face(True)
        h = yt - yb
        sleek = m in ("super", "roadster", "coupe")
        # Front: lower intake, number plate, grille, headlights.
        wi = W * (0.62 if m != "super" else 0.7)
        self.piece(mb, "Trim", "front", (0, yb + 0.17 * h), (wi, 0.2 * h), 0.006, roundness=5)
        for s in (-1, 1):   # fog lamps or brake ducts at the corners of the intake
            self.piece(mb, "Trim" if sleek else "Chrome", "front", (s * (wi / 2 + 0.09), yb + 0.19 * h), (0.09, 0.06), 0.008,
                       roundness=2.5 if not sleek else 5)
            if not sleek:
                self.piece(mb, "Headlights", "front", (s * (wi / 2 + 0.09), yb + 0.19 * h), (0.06, 0.04), 0.011, roundness=2)
        ph = min(0.11, 0.2 * h)
        plate_y = yb + (0.42 if m != "super" else 0.3) * h
        self.plate(mb, "front", (0, plate_y), ph)
        gh = 0.24 * h if m not in ("pickup", "suv", "muscle") else 0.3 * h
        gy = yb + 0.68 * h
        gw = W * {"super": 0.0, "roadster": 0.28, "coupe": 0.34, "hatch": 0.42, "muscle": 0.66,
                  "pickup": 0.6, "suv": 0.55}.get(m, 0.46)
        if gw > 0:
            self.piece(mb, "Chrome" if m in ("muscle", "pickup", "suv", "sedan") else "Trim", "front", (0, gy), (gw + 0.03, gh + 0.03),
                       0.007, roundness=5 if m not in ("roadster", "coupe") else 2.6)
            self.piece(mb, "Trim", "front", (0, gy), (gw, gh), 0.009, roundness=5 if m not in ("roadster", "coupe") else 2.6)
            slats = 4 if m in ("pickup", "suv", "muscle") else 3
            for k in range(slats):
                y = gy - gh / 2 + gh * (k + 0.7) / (slats + 0.4)
                self.piece(mb, "Chrome" if m in ("pickup", "suv", "muscle") else "Rim", "front", (0, y), (gw * 0.94, 0.012), 0.012,
                           roundness=8, seg=16)
        # Headlights: a dark housing, the lit lenses and a clear cover over them.
        hw, hh = (0.40, 0.095) if sleek else (0.35, 0.14) if m != "muscle" else (0.22, 0.15)
        hx = self.half_width(f) * END_FACE[0] + 0.02 - hw / 2
        hy = yt - 0.055 - hh / 2 + 0.03
        if m == "super":
            hy = yt - 0.03
        for s in (-1, 1):
            c = (s * hx, hy)
            tilt = s * (0.25 if sleek else 0.0)
            self.piece(mb, "Trim", "front", c, (hw, hh), 0.004, roundness=4, tilt=tilt)
            if m == "muscle":   # twin round lamps
                for k in (-1, 1):
                    self.piece(mb, "Chrome", "front", (c[0] + k * hw * 0.25, c[1]), (hw * 0.46, hh * 0.8), 0.007, roundness=2)
                    self.piece(mb, "Headlights", "front", (c[0] + k * hw * 0.25, c[1]), (hw * 0.34, hh * 0.6), 0.010,
                               roundness=2, bulge=0.006)
            else:
                self.piece(mb, "Chrome", "front", (c[0] + s * hw * 0.2, c[1] + hh * 0.05), (hw * 0.5, hh * 0.78), 0.006, roundness=2,
                           tilt=tilt)
                self.piece(mb, "Headlights", "front", (c[0] + s * hw * 0.2, c[1] + hh * 0.05), (hw * 0.36, hh * 0.58), 0.009,
                           roundness=2, bulge=0.004)
                self.piece(mb, "Headlights", "front", (c[0] - s * hw * 0.2, c[1] - hh * 0.25), (hw * 0.52, max(0.02, hh * 0.2)), 0.008,
                           roundness=6, seg=20, tilt=tilt)   # the daytime light strip
            self.piece(mb, "LightCover", "front", c, (hw + 0.012, hh + 0.012), 0.016, roundness=4, bulge=0.004, tilt=tilt)
        self.mirrors(mb)
        self.handles(mb)
        self.rear_details(mb)
        self.features(mb)

    def plate(self, mb, view, centre, height):
        """A number plate in a dark recess with a painted rim round it."""
        w = height * 4.6
        self.piece(mb, "Body", view, centre, (w + 0.05, height + 0.05), 0.012,
                   rings=[(0.0, 0.15), (0.8, 0.15), (0.9, 0.5), (0.96, 1.0), (1.0, 0.6), (1.0, -0.5)], roundness=6)
        self.piece(mb, "Trim", view, centre, (w + 0.016, height + 0.016), 0.005, roundness=8)
        self.piece(mb, "Plate", view, centre, (w, height), 0.011, roundness=10)

    def mirrors(self, mb):
        z = self.cf + 0.02
        if self.model == "pickup":
            z = self.cf - 0.02
        y = self.belt + 0.1
        x = (self.side_x(self.belt - 0.02, z) or self.W / 2) - 0.01
        big = self.model in ("suv", "pickup")
        for s in (-1, 1):
            arm = (s * (x + 0.05), y - 0.02, z + 0.02)
            mb.rounded_box("Trim", arm, (0.09, 0.03, 0.05), 0.01)
            c = (s * (x + 0.11), y + 0.01, z)
            radii = (0.095, 0.065, 0.05) if big else (0.085, 0.052, 0.045)
            mb.ellipsoid("Body", c, radii, seg=14, rings=8, squareness=1.6)
            mb.ellipsoid("Chrome", (c[0] + s * 0.004, c[1], c[2] - radii[2] * 0.78), (radii[0] * 0.86, radii[1] * 0.8, 0.012),
                         seg=14, rings=4, squareness=1.8)

    def handles(self, mb):
        m = self.model
        mat = "Chrome" if m in ("muscle", "pickup", "sedan", "suv") else "Trim" if m == "super" else "Body"
        y = self.belt - 0.08
        doors = self.doors
        spots = [doors[1] + 0.14] if len(doors) == 2 else [doors[1] + 0.14, doors[2] + 0.14]
        for z in spots:
            for s in (1, -1):
                self.piece(mb, "Trim", "side", (z, y), (0.15, 0.045), 0.002, roundness=3, mirror=s < 0, seg=20)
                self.piece(mb, mat, "side", (z, y + 0.004), (0.13, 0.026), 0.012, roundness=3, mirror=s < 0, seg=20, bulge=0.004)

    def rear_details(self, mb):
        m = self.model
        W = self.W
        yb, yt = self.face(False)
        h = yt - yb
        # A dark diffuser under the bumper and the number plate.
        self.piece(mb, "Trim", "rear", (0, yb + 0.12 * h), (W * 0.68, 0.18 * h), 0.006, roundness=6)
        ph = min(0.11, 0.2 * h)
        plate_y = yb + (0.5 if m not in ("pickup",) else 0.45) * h
        if m == "super":
            plate_y = yb + 0.42 * h
        self.plate(mb, "rear", (0, plate_y), ph)
        # Exhausts below the bumper.
        pipes = [-1, 1] if m in ("muscle", "super", "coupe", "roadster") else [-1]
        for s in pipes:
            x = s * W * 0.3
            big = m in ("muscle", "super")
            mb.cylinder_z("Chrome", (x, self.floor + 0.06, self.rear), 0.05 if big else 0.04, -0.08, 0.03, segments=16)
            mb.ellipsoid("Trim", (x, self.floor + 0.06, self.rear + 0.0), (0.038 if big else 0.03,) * 2 + (0.02,), seg=12, rings=4)
        if m in ("hatch", "wagon", "suv"):
            # The tailgate's handle strip above the plate.
            self.piece(mb, "Chrome", "rear", (0, plate_y + ph / 2 + 0.05), (0.32, 0.03), 0.008, roundness=5, seg=20)

    def features(self, mb):
        m = self.model
        f = self.front
        if m in ("wagon", "suv"):
            for s in (-1, 1):   # roof rails
                x = s * self.cabinW * 0.36
                z0, z1 = self.cr + 0.15, self.cf - 0.35
                pts_y = self.top_y(x, (z0 + z1) / 2) or self.roof
                mb.rounded_box("Trim", (x, pts_y + 0.035, (z0 + z1) / 2), (0.04, 0.03, z1 - z0), 0.012)
                for z in (z0 + 0.04, z1 - 0.04):
                    y = self.top_y(x, z) or self.roof
                    mb.rounded_box("Trim", (x, y + 0.01, z), (0.05, 0.04, 0.08), 0.015)
        if m in ("muscle",):   # bonnet scoop
            self.piece(mb, "Body", "top", (0, f - 1.05), (0.52, 0.7), 0.055, roundness=4,
                       rings=[(0.0, 1.0), (0.6, 1.0), (0.85, 0.92), (0.95, 0.7), (1.0, 0.25), (1.0, -0.1)])
            mouth_z = f - 0.7
            y = (self.top_y(0, mouth_z) or self.belt) + 0.028
            mb.rounded_box("Trim", (0, y, mouth_z + 0.005), (0.42, 0.04, 0.03), 0.012)
        if m == "super":
            for s in (-1, 1):   # bonnet vents and side intakes
                self.piece(mb, "Trim", "top", (s * 0.32, f - 0.8), (0.2, 0.22), 0.004, roundness=3)
                self.piece(mb, "Trim", "side", (self.cabinZ - 0.5, self.belt - 0.12), (0.5, 0.15), 0.004, roundness=3,
                           mirror=s < 0, tilt=-0.9)
        if m in ("coupe", "muscle", "sedan", "hatch"):
            for s in (-1, 1):   # a vent behind the front wheel
                self.piece(mb, "Trim", "side", (self.axle - self.archR - 0.12, self.belt - 0.14), (0.14, 0.05), 0.003,
                           roundness=3, mirror=s < 0, seg=20)
        if m == "pickup":
            self.bed(mb)
        if m == "roadster":
            cr = self.cr
            for s in (-1, 1):   # seats with their headrests, roll hoops behind them
                x = s * 0.33
                mb.rounded_box("Trim", (x, self.belt + 0.12, cr + 0.22), (0.42, 0.2, 0.14), 0.05)
                mb.ellipsoid("Trim", (x, self.belt + 0.27, cr + 0.18), (0.11, 0.08, 0.05), seg=12, rings=6, squareness=1.5)
                mb.ellipsoid("Body", (x, self.belt + 0.01, cr - 0.32), (0.15, 0.07, 0.38), seg=14, rings=7, squareness=1.2)
            wheel_z = self.cf - 0.35
            mb.rounded_box("Trim", (-0.33, self.belt + 0.1, wheel_z), (0.36, 0.04, 0.05), 0.015)

    def bed(self, mb):
        # The load bed: a dark floor inside painted walls and a tailgate.
        start, end = self.cr - 0.05, self.rear + 0.04
        length = start - end
        midz = (start + end) / 2
        wall_h = 0.34
        w = self.W / 2
        mb.box("Trim", (0, self.belt + 0.012, midz), (self.W * 0.9, 0.05, length))
        for s in (-1, 1):
            mb.rounded_box("Body", (s * (w - 0.06), self.belt + wall_h / 2 - 0.01, midz), (0.09, wall_h, length), 0.025)
            mb.rounded_box("Trim", (s * (w - 0.06), self.belt + wall_h - 0.005, midz), (0.1, 0.025, length + 0.01), 0.01)
        mb.rounded_box("Body", (0, self.belt + wall_h / 2 - 0.01, end + 0.035), (self.W - 0.06, wall_h, 0.07), 0.025)
        mb.rounded_box("Body", (0, self.belt + wall_h / 2 - 0.01, start - 0.02), (self.W - 0.06, wall_h, 0.05), 0.02)
        for k in range(5):   # ribs in the bed floor
            x = (k - 2) * self.W * 0.17
            mb.rounded_box("Trim", (x, self.belt + 0.042, midz), (0.05, 0.014, length - 0.1), 0.005)

    def taillights_anchor(self):
        return (0.0, self.bodyY + self.H * 0.2, self.rear - 0.01)

    def taillights(self):
        mb = MeshBuilder()
        m = self.model
        yb, yt = self.face(False)
        h = yt - yb
        wr = self.half_width(self.rear) * END_FACE[0]
        if m == "pickup":
            yt = self.belt
            h = yt - yb
        lamps = []
        if m in ("muscle", "super"):
            # A full-width strip.
            lamps.append(((0.0, yt - 0.065), (wr * 2 - 0.04, 0.09), 6))
        elif m in ("pickup", "suv", "wagon"):
            for s in (-1, 1):   # tall lamps at the corners
                lamps.append(((s * (wr - 0.11), yt - 0.05 - 0.15), (0.17, 0.30), 5))
        else:
            for s in (-1, 1):
                lamps.append(((s * (wr - 0.2), yt - 0.07), (0.40, 0.13), 4))
        for (cx, cy), (w, hh), rnd in lamps:
            self.piece(mb, "Trim", "rear", (cx, cy), (w, hh), 0.004, roundness=rnd)
            self.piece(mb, "Taillights", "rear", (cx, cy), (w - 0.03, hh - 0.025), 0.008, roundness=rnd, bulge=0.003)
            if m not in ("muscle", "super"):   # the reversing lamp
                rx = cx - math.copysign(w * 0.28, cx) if cx else 0
                self.piece(mb, "Headlights", "rear", (rx, cy), (w * 0.22, hh * 0.4), 0.010, roundness=3)
            self.piece(mb, "LightCover", "rear", (cx, cy), (w + 0.01, hh + 0.01), 0.015, roundness=rnd, bulge=0.004)
        if m in ("muscle", "super"):
            for s in (-1, 1):   # round lamps standing out of the strip
                self.piece(mb, "Taillights", "rear", (s * (wr - 0.2), yt - 0.06), (0.12, 0.07), 0.012, roundness=2, bulge=0.004)
        return mb.translated(self.taillights_anchor())

    # [SECTION] wheels

    RIMS = {   # spokes, twin spokes, spoke width at the hub and at the lip (share of the rim's radius)
        "hatch": (5, False, 0.22, 0.28), "sedan": (5, True, 0.12, 0.14), "coupe": (7, False, 0.12, 0.16),
        "pickup": (6, False, 0.2, 0.3), "muscle": (5, False, 0.16, 0.26), "wagon": (5, True, 0.12, 0.15),
        "suv": (6, True, 0.13, 0.16), "roadster": (12, False, 0.05, 0.07), "super": (10, False, 0.07, 0.09),
    }

    def wheel(self, side):
        """A wheel at the origin turning about x; side -1 is the left one (its face at -x)."""
        mb = MeshBuilder()
        R = self.wheelR
        hw = WHEEL_WIDTH / 2
        seg = 22
        # Tyre: inner bead, inner sidewall, the tread with two grooves, outer sidewall, outer bead.
        prof = [(0.64 * R, -hw * 0.84), (0.78 * R, -hw * 1.0), (0.93 * R, -hw * 0.95), (0.995 * R, -hw * 0.76)]
        tread = [(R, -hw * 0.66)]
        for xg in (0.0,):
            tread += [(R, hw * (xg - 0.07)), (0.972 * R, hw * (xg - 0.05)), (0.972 * R, hw * (xg + 0.05)), (R, hw * (xg + 0.07))]
        tread.append((R, hw * 0.66))
        prof = prof + tread + [(r, -x) for r, x in reversed(prof)]
        mb.lathe("Rubber", prof, seg)
        # Rim: lip, barrel and the dish behind the spokes.
        xf = hw * 0.78
        rim = [(0.655 * R, xf - 0.03), (0.69 * R, xf - 0.006), (0.665 * R, xf + 0.002),
               (0.62 * R, xf - 0.01), (0.61 * R, -hw * 0.5), (0.3 * R, -hw * 0.55)]
        mb.lathe("Rim", rim, seg)
        # The hub, its cap and the nuts.
        hub = [(0.22 * R, xf - 0.07), (0.2 * R, xf - 0.045), (0.19 * R, xf - 0.034), (0.15 * R, xf - 0.03),
               (0.08 * R, xf - 0.028)]
        mb.lathe("Rim", hub, 12)
        mb.lathe("Chrome", [(0.08 * R, xf - 0.028), (0.07 * R, xf - 0.022), (0.0, xf - 0.02)], 12)
        for k in range(5):
            a = 2 * math.pi * k / 5 + 0.3
            c = (0.0, 0.125 * R * math.sin(a), 0.125 * R * math.cos(a))
            mb.lathe("Chrome", [(0.018, xf - 0.03), (0.016, xf - 0.021), (0.0, xf - 0.019)], 6, centre=c)
        # Spokes from the hub to the lip, bowed outward.
        count, twin, w_hub, w_lip = self.RIMS[self.model]
        angles = []
        for k in range(count):
            a = 2 * math.pi * k / count
            angles += [a - 0.07, a + 0.07] if twin else [a]
        for a in angles:
            self.spoke(mb, a, R, xf, w_hub, w_lip)
        # Brake disc behind the spokes, a caliper gripping it at the back.
        xd = xf - 0.085
        disc = [(0.555 * R, xd - 0.028), (0.57 * R, xd - 0.02), (0.57 * R, xd - 0.002), (0.555 * R, xd + 0.001),
                (0.3 * R, xd + 0.001), (0.27 * R, xd + 0.012), (0.2 * R, xd + 0.014)]
        mb.lathe("BrakeDisc", disc, 18)
        mb.lathe("BrakeDisc", [(0.5 * R, xd + 0.0015), (0.47 * R, xd + 0.0018), (0.44 * R, xd + 0.0015)], 18)
        ca = math.radians(115)
        cr = 0.5 * R
        mb.rounded_box("Caliper", (xd + 0.012, cr * math.sin(ca), cr * math.cos(ca)), (0.032, 0.16 * R, 0.34 * R), 0.012)
        if side < 0:
            mb.mirrored_x()
        return mb

    def spoke(self, mb, a, R, xf, w_hub, w_lip):
        ca, sa = math.cos(a), math.sin(a)
        r0, r1 = 0.18 * R, 0.625 * R
        rows = []
        t = 0.016
        cols = [(-0.5, -2.2), (-0.5, 0.0), (-0.32, 0.8), (0.0, 1.0), (0.32, 0.8), (0.5, 0.0), (0.5, -2.2)]
        steps = 3
        for i in range(steps + 1):
            u = i / steps
            r = lerp(r0, r1, u)
            depth = xf - 0.036 + 0.03 * math.sin(u * math.pi / 2)   # bowed: deep at the hub, flush at the lip
            w = lerp(w_hub, w_lip, u) * R
            row = []
            for c, lift in cols:
                off = c * w
                y, z = r * sa + off * ca, r * ca - off * sa
                row.append((depth + t * lift, y, z))
            rows.append(row)

        def hint(p):
            r = p[1] * sa + p[2] * ca
            u = max(0.0, min(1.0, (r - r0) / (r1 - r0)))
            depth = xf - 0.036 + 0.03 * math.sin(u * math.pi / 2) - t
            return (p[0] - depth, p[1] - r * sa, p[2] - r * ca)
        mb.grid("Rim", rows, hint=hint)

    # [SECTION] spoilers

    # The game places variant i's blade and supports at these points (src/scenes/cars.cpp: the
    # belt line at the boot, raised by the variant's lift); each node's meshes lie round them.
    SPOILER_LIFT = (0.05, 0.30, 0.48)

    def spoiler_anchors(self, i):
        lift = self.SPOILER_LIFT[i - 1]
        rear = self.rear + 0.25
        return (0.0, self.belt + lift, rear), (0.0, self.belt + lift * 0.5, rear)

    def spoilers(self):
        """The three spoiler variants as (blade, supports) meshes in car space."""
        rear = self.rear + 0.25
        top = self.top(rear)
        w = self.W * 0.9
        out = []
        # 1: a low lip on the boot lid.
        blade, sup = MeshBuilder(), MeshBuilder()
        self.wing(blade, (0, top + 0.045, rear), w, 0.26, 0.05, 6)
        sup.box("SpoilerSupport", (0, top + 0.012, rear + 0.04), (w * 0.9, 0.025, 0.2), 0.008)
        out.append((blade, sup))
        # 2: a wing on two posts.
        blade, sup = MeshBuilder(), MeshBuilder()
        self.wing(blade, (0, top + 0.30, rear), w, 0.34, 0.05, 8)
        for s in (-1, 1):
            sup.box("SpoilerSupport", (s * w * 0.3, top + 0.14, rear + 0.02), (0.05, 0.28, 0.14), 0.012)
        out.append((blade, sup))
        # 3: a tall wing with end plates.
        blade, sup = MeshBuilder(), MeshBuilder()
        self.wing(blade, (0, top + 0.48, rear - 0.05), w * 1.05, 0.42, 0.06, 10)
        for s in (-1, 1):
            sup.box("SpoilerSupport", (s * w * 0.35, top + 0.23, rear), (0.06, 0.46, 0.14), 0.012)
            sup.box("SpoilerSupport", (s * w * 0.53, top + 0.48, rear - 0.05), (0.025, 0.22, 0.46), 0.008)
        out.append((blade, sup))
        return out

    def wing(self, mb, centre, span, chord, thick, tilt_deg):
        """An aerofoil blade along x: round nose forward, thin tail, nose tilted down."""
        cx, cy, cz = centre
        t = math.radians(tilt_deg)
        prof = []
        for k in range(10):
            u = k / 9
            zc = chord / 2 - u * chord
            half = thick / 2 * (1.0 if u < 0.15 else 1.0 - 0.75 * (u - 0.15) / 0.85) * (0.5 + 0.5 * math.sqrt(min(1, u * 7 + 0.05)))
            prof.append((zc, half))
        ring = [(z, h) for z, h in prof] + [(z, -h) for z, h in reversed(prof)]
        ring = [(z * math.cos(t) - y * math.sin(t), y * math.cos(t) + z * math.sin(t)) for z, y in ring]
        for k in range(len(ring)):
            z0, y0 = ring[k]
            z1, y1 = ring[(k + 1) % len(ring)]
            a = (cx - span / 2, cy + y0, cz + z0)
            b = (cx + span / 2, cy + y0, cz + z0)
            c = (cx + span / 2, cy + y1, cz + z1)
            d = (cx - span / 2, cy + y1, cz + z1)
            out = (0, (y0 + y1) / 2, (z0 + z1) / 2 + 0.0001)
            mb.flat_quad("Spoiler", a, b, c, d, outward=out)
        for x, s in ((cx - span / 2, -1), (cx + span / 2, 1)):
            for k in range(1, len(ring) - 1):
                mb.flat_tri("Spoiler", (x, cy + ring[0][1], cz + ring[0][0]), (x, cy + ring[k][1], cz + ring[k][0]),
                            (x, cy + ring[k + 1][1], cz + ring[k + 1][0]), outward=(s, 0, 0))


# [SECTION] glTF writer


class Writer:
    def __init__(self):
        self.bin = bytearray()
        self.views, self.accessors, self.meshes, self.nodes = [], [], [], []
        self.materials = list(MATERIALS)

    def align(self):
        while len(self.bin) % 4:
            self.bin.append(0)

    def add_view(self, data, target):
        self.align()
        self.views.append({"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(data), "target": target})
        self.bin.extend(data)
        return len(self.views) - 1

    def mesh(self, name, mb):
        prims = []
        for material in sorted(mb.groups, key=lambda m: (m != "Rubber", self.materials.index(m))):
            pos, nor, idx, _ = mb.groups[material]
            if not idx:
                continue
            # Into glTF axes: x mirrored (+x is the car's left), triangles turned back.
            # Positions on a 1/4096 m grid and normals in steps of 1/1024: no visible change, and
            # the file packs far smaller for the browser's download.
            pos = [(-round(p[0] * 4096) / 4096, round(p[1] * 4096) / 4096, round(p[2] * 4096) / 4096) for p in pos]
            nor = [(-round(n[0] * 1024) / 1024, round(n[1] * 1024) / 1024, round(n[2] * 1024) / 1024) for n in nor]
            tris = [(idx[i], idx[i + 2], idx[i + 1]) for i in range(0, len(idx), 3)]
            pdata = b"".join(struct.pack("<3f", *p) for p in pos)
            ndata = b"".join(struct.pack("<3f", *n) for n in nor)
            fmt, ctype = ("<3H", 5123) if len(pos) < 65536 else ("<3I", 5125)
            idata = b"".join(struct.pack(fmt, *t) for t in tris)
            pv = self.add_view(pdata, 34962)
            nv = self.add_view(ndata, 34962)
            iv = self.add_view(idata, 34963)
            lo = [min(p[a] for p in pos) for a in range(3)]
            hi = [max(p[a] for p in pos) for a in range(3)]
            self.accessors.append({"bufferView": pv, "componentType": 5126, "count": len(pos), "type": "VEC3", "min": lo, "max": hi})
            self.accessors.append({"bufferView": nv, "componentType": 5126, "count": len(nor), "type": "VEC3"})
            self.accessors.append({"bufferView": iv, "componentType": ctype, "count": len(tris) * 3, "type": "SCALAR"})
            a = len(self.accessors)
            prims.append({"attributes": {"POSITION": a - 3, "NORMAL": a - 2}, "indices": a - 1,
                          "material": self.materials.index(material)})
        self.meshes.append({"name": name, "primitives": prims})
        return len(self.meshes) - 1

    def node(self, name, mesh=None, translation=None, children=None):
        n = {"name": name}
        if mesh is not None:
            n["mesh"] = mesh
        if translation is not None and any(abs(t) > 1e-9 for t in translation):
            n["translation"] = [-translation[0], translation[1], translation[2]]
        if children:
            n["children"] = children
        self.nodes.append(n)
        return len(self.nodes) - 1

    def glb(self, roots, own=None):
        mats = []
        for name in self.materials:
            colour, metallic, rough, emission = (own or {}).get(name, MATERIALS[name])
            m = {"name": name, "pbrMetallicRoughness": {"baseColorFactor": list(colour), "metallicFactor": metallic,
                                                        "roughnessFactor": rough}}
            if any(emission):
                m["emissiveFactor"] = list(emission)
            if colour[3] < 1:
                m["alphaMode"] = "BLEND"
            mats.append(m)
        self.align()
        doc = {"asset": {"version": "2.0", "generator": "tools/models/make_cars.py"}, "scene": 0,
               "scenes": [{"nodes": roots}], "nodes": self.nodes, "meshes": self.meshes, "materials": mats,
               "accessors": self.accessors, "bufferViews": self.views, "buffers": [{"byteLength": len(self.bin)}]}
        js = json.dumps(doc, separators=(",", ":")).encode()
        while len(js) % 4:
            js += b" "
        total = 12 + 8 + len(js) + 8 + len(self.bin)
        return (struct.pack("<III", 0x46546C67, 2, total) + struct.pack("<II", len(js), 0x4E4F534A) + js +
                struct.pack("<II", len(self.bin), 0x004E4942) + bytes(self.bin))


# Materials a model has of its own: dark or polished rims, painted calipers.
MODEL_MATERIALS = {
    "super": {"Rim": ((0.16, 0.16, 0.18, 1), 1.0, 0.3, (0, 0, 0)), "Caliper": ((0.85, 0.6, 0.05, 1), 0.2, 0.4, (0, 0, 0))},
    "muscle": {"Rim": ((0.9, 0.9, 0.92, 1), 1.0, 0.08, (0, 0, 0))},
    "pickup": {"Rim": ((0.3, 0.3, 0.32, 1), 0.8, 0.4, (0, 0, 0)), "Caliper": ((0.3, 0.3, 0.32, 1), 0.5, 0.5, (0, 0, 0))},
    "suv": {"Rim": ((0.55, 0.56, 0.58, 1), 1.0, 0.3, (0, 0, 0))},
    "roadster": {"Caliper": ((0.1, 0.2, 0.6, 1), 0.2, 0.4, (0, 0, 0))},
    "hatch": {"Caliper": ((0.3, 0.3, 0.32, 1), 0.5, 0.5, (0, 0, 0))},
}


def build(model):
    car = Car(model)
    w = Writer()
    body_at = (0.0, car.bodyY, 0.0)
    body = w.node("Body", w.mesh("Body", car.body().translated(body_at)), body_at)
    left, right = w.mesh("WheelLeft", car.wheel(-1)), w.mesh("WheelRight", car.wheel(1))
    wheels = []
    for name, x, z in (("Wheel_FL", -car.track, car.axle), ("Wheel_FR", car.track, car.axle),
                       ("Wheel_RL", -car.track, -car.axle), ("Wheel_RR", car.track, -car.axle)):
        wheels.append(w.node(name, left if x < 0 else right, (x, car.wheelR, z)))
    tail = w.node("Taillights", w.mesh("Taillights", car.taillights()), car.taillights_anchor())
    root = w.node("Car", children=[body] + wheels + [tail])
    variants = []
    for i, (blade, sup) in enumerate(car.spoilers(), start=1):
        blade_at, sup_at = car.spoiler_anchors(i)
        variants.append(w.node("Spoiler_%d_Blade" % i, w.mesh("Spoiler_%d_Blade" % i, blade.translated(blade_at)), blade_at))
        variants.append(w.node("Spoiler_%d_Supports" % i, w.mesh("Spoiler_%d_Supports" % i, sup.translated(sup_at)), sup_at))
    spoilers = w.node("Spoilers", children=variants)
    return w.glb([root, spoilers], MODEL_MATERIALS.get(model))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "content", "models")
    os.makedirs(out, exist_ok=True)
    for model in SHAPES:
        data = build(model)
        path = os.path.join(out, model + ".glb")
        with open(path, "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (os.path.relpath(path), len(data)))


if __name__ == "__main__":
    main()
