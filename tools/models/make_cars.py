#!/usr/bin/env python3
"""Makes the car models under content/models/ (one glTF 2.0 binary file per body model).

    python3 tools/models/make_cars.py [OUTPUT_FOLDER]     (default: content/models)

Every body is lofted from cross-sections along the car: a side profile (bumper, bonnet,
windscreen, roof, rear window, boot or bed), a plan taper at nose and tail, a tumblehome above
the belt line and wheel arches cut into the sills. Bumpers, grille, mirrors, lights, handles and
exhausts are added as small pieces; wheels have tyres, rims with spokes, brake discs and
calipers. The game finds parts by node and material name:

  nodes:     Car (Body, Wheel_FL, Wheel_FR, Wheel_RL, Wheel_RR, Taillights),
             Spoilers (Spoiler_N_Blade, Spoiler_N_Supports for N = 1, 2, 3)
  materials: Body, Spoiler, SpoilerSupport (painted by the game), Taillights (lit by the game),
             Glass, Chrome, Trim, Rubber, Rim, BrakeDisc, Caliper, Headlights

Sizes follow the car layout of src/scenes/cars.cpp (body extent, body centre height, cabin,
wheel radius; axles and track from the body), so the wheels stand where the game puts them.
Node placements: Body at (0, body centre height, 0), wheels at their hubs, Taillights and each
spoiler's blade and supports at their anchors; a node's meshes lie in its own space (the game
places each node where its part stands, so a node drawn from car space would be moved twice). Axes are glTF's: +y up, front along +z, +x the
car's left (the script builds in the game's axes, x to the right, and mirrors on writing).
Only the Python standard library is needed.
"""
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

# name: base colour (r, g, b, a), metallic, roughness, emission (r, g, b)
MATERIALS = {
    "Body":           ((0.80, 0.80, 0.82, 1), 0.6, 0.3, (0, 0, 0)),
    "Spoiler":        ((0.08, 0.08, 0.09, 1), 0.3, 0.4, (0, 0, 0)),
    "SpoilerSupport": ((0.20, 0.20, 0.22, 1), 0.3, 0.5, (0, 0, 0)),
    "Glass":          ((0.06, 0.08, 0.10, 1), 0.0, 0.05, (0, 0, 0)),
    "Chrome":         ((0.86, 0.87, 0.90, 1), 1.0, 0.1, (0, 0, 0)),
    "Trim":           ((0.05, 0.05, 0.06, 1), 0.0, 0.7, (0, 0, 0)),
    "Rubber":         ((0.045, 0.045, 0.05, 1), 0.0, 0.9, (0, 0, 0)),
    "Rim":            ((0.72, 0.73, 0.76, 1), 1.0, 0.25, (0, 0, 0)),
    "BrakeDisc":      ((0.42, 0.42, 0.44, 1), 1.0, 0.5, (0, 0, 0)),
    "Caliper":        ((0.70, 0.08, 0.06, 1), 0.2, 0.5, (0, 0, 0)),
    "Headlights":     ((0.95, 0.95, 0.90, 1), 0.0, 0.1, (0.55, 0.55, 0.48)),
    "Taillights":     ((0.45, 0.02, 0.02, 1), 0.0, 0.2, (0.25, 0.0, 0.0)),
}


def lerp(a, b, t):
    return a + (b - a) * t


def smooth(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(a):
    n = math.sqrt(dot(a, a))
    return (a[0] / n, a[1] / n, a[2] / n) if n > 1e-12 else (0.0, 1.0, 0.0)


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
        if key is not None:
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

    def box(self, material, centre, size, bevel=0.0):
        """A box; with bevel its edges are cut at 45 degrees by that many metres."""
        cx, cy, cz = centre
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        b = min(bevel, hx * 0.9, hy * 0.9, hz * 0.9)
        if b <= 0:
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
        # Beveled: the convex hull of three boxes, each shrunk by b on two axes.
        pts = []
        for sx in (-1, 1):
            for sy in (-1, 1):
                for sz in (-1, 1):
                    for shrink in ((0, 1, 1), (1, 0, 1), (1, 1, 0)):
                        pts.append((cx + sx * (hx - b * shrink[0]), cy + sy * (hy - b * shrink[1]),
                                    cz + sz * (hz - b * shrink[2])))
        self.hull(material, pts, centre)

    def hull(self, material, pts, centre):
        """The convex hull of points (brute force; for the small pieces only), flat shaded."""
        pts = list(dict.fromkeys(pts))
        n = len(pts)
        faces = {}
        for i in range(n):
            for j in range(i + 1, n):
                for k in range(j + 1, n):
                    a, b, c = pts[i], pts[j], pts[k]
                    nn = cross(sub(b, a), sub(c, a))
                    if dot(nn, nn) < 1e-14:
                        continue
                    nn = norm(nn)
                    d = dot(nn, a)
                    side = [dot(nn, p) - d for p in pts]
                    if all(s <= 1e-7 for s in side):
                        pass
                    elif all(s >= -1e-7 for s in side):
                        nn, d = (-nn[0], -nn[1], -nn[2]), -d
                    else:
                        continue
                    key = (round(nn[0], 4), round(nn[1], 4), round(nn[2], 4), round(d, 4))
                    faces.setdefault(key, set()).update((i, j, k))
        for key, idx in faces.items():
            nn = key[:3]
            on = [pts[i] for i in idx]
            mid = tuple(sum(p[a] for p in on) / len(on) for a in range(3))
            # Order the face's points round its normal.
            ref = norm(sub(on[0], mid))
            other = cross(nn, ref)
            on.sort(key=lambda p: math.atan2(dot(sub(p, mid), other), dot(sub(p, mid), ref)))
            for t in range(1, len(on) - 1):
                self.flat_tri(material, on[0], on[t], on[t + 1], outward=nn)

    def cylinder_x(self, material, centre, radius, x0, x1, segments=12, caps=True):
        """A cylinder along x from x0 to x1 (relative to centre)."""
        cx, cy, cz = centre
        ring = [(math.cos(2 * math.pi * s / segments), math.sin(2 * math.pi * s / segments)) for s in range(segments)]
        for s in range(segments):
            c0, s0 = ring[s]
            c1, s1 = ring[(s + 1) % segments]
            a = (cx + x0, cy + radius * s0, cz + radius * c0)
            b = (cx + x1, cy + radius * s0, cz + radius * c0)
            c = (cx + x1, cy + radius * s1, cz + radius * c1)
            d = (cx + x0, cy + radius * s1, cz + radius * c1)
            n0, n1 = (0, s0, c0), (0, s1, c1)
            ia = self.vertex(material, a, n0)
            ib = self.vertex(material, b, n0)
            ic = self.vertex(material, c, n1)
            idd = self.vertex(material, d, n1)
            self.oriented_quad(material, (ia, ib, ic, idd), (0, (s0 + s1) / 2, (c0 + c1) / 2))
            if caps:
                for x, out in ((x0, -1), (x1, 1)):
                    self.flat_tri(material, (cx + x, cy, cz), (cx + x, cy + radius * s0, cz + radius * c0),
                                  (cx + x, cy + radius * s1, cz + radius * c1), outward=(out, 0, 0))

    def cylinder_z(self, material, centre, radius, z0, z1, segments=10):
        """A cylinder along z from z0 to z1 (relative to centre), open at the ends."""
        cx, cy, cz = centre
        for s in range(segments):
            a0, a1 = 2 * math.pi * s / segments, 2 * math.pi * (s + 1) / segments
            p = [(cx + radius * math.cos(a), cy + radius * math.sin(a)) for a in (a0, a1)]
            n = [(math.cos(a), math.sin(a), 0) for a in (a0, a1)]
            i = [self.vertex(material, (p[0][0], p[0][1], cz + z0), n[0]), self.vertex(material, (p[0][0], p[0][1], cz + z1), n[0]),
                 self.vertex(material, (p[1][0], p[1][1], cz + z1), n[1]), self.vertex(material, (p[1][0], p[1][1], cz + z0), n[1])]
            self.oriented_quad(material, i, (math.cos((a0 + a1) / 2), math.sin((a0 + a1) / 2), 0))

    def oriented_quad(self, material, idx, outward):
        pos = self.group(material)[0]
        a, b, c, d = idx
        n = cross(sub(pos[b], pos[a]), sub(pos[c], pos[a]))
        if dot(n, outward) < 0:
            a, b, c, d = a, d, c, b
        self.tri(material, a, b, c)
        self.tri(material, a, c, d)

    def translated(self, offset):
        for pos, _, _, _ in self.groups.values():
            for i, p in enumerate(pos):
                pos[i] = (p[0] - offset[0], p[1] - offset[1], p[2] - offset[2])
        return self


# [SECTION] body profiles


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
        self.profile = self.top_profile()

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
        p = self.profile
        if z >= p[0][0]:
            return p[0][1]
        for (z0, y0), (z1, y1) in zip(p, p[1:]):
            if z1 <= z <= z0:
                t = (z0 - z) / (z0 - z1) if z0 != z1 else 0
                return lerp(y0, y1, smooth(t) * 0.5 + t * 0.5)
        return p[-1][1]

    def slope(self, z):
        return (self.top(z + 0.02) - self.top(z - 0.02)) / 0.04

    def half_width(self, z):
        # Plan view: rounded nose and tail.
        t_front = (z - (self.front - 0.45)) / 0.45
        t_rear = ((self.rear + 0.35) - z) / 0.35
        w = self.W / 2
        if t_front > 0:
            w *= 1 - 0.12 * t_front * t_front
        if t_rear > 0:
            w *= 1 - 0.08 * t_rear * t_rear
        return w

    def bottom(self, z):
        """Sill height with the wheel arches cut in."""
        y = self.floor
        ra = self.wheelR + 0.07
        for az in (self.axle, -self.axle):
            dz = z - az
            if abs(dz) < ra:
                y = max(y, self.wheelR + math.sqrt(ra * ra - dz * dz) * 0.92)
        return y

    def greenhouse(self, z):
        return smooth((self.top(z) - self.belt - 0.04) / max(self.cabinH * 0.6, 0.1))

    def section(self, z):
        """Points of the right half (x >= 0) from the bottom centre to the top centre."""
        w = self.half_width(z)
        yt = self.top(z)
        belt = min(self.belt, yt - 0.03)
        yb = self.floor
        ya = self.bottom(z)
        g = self.greenhouse(z)
        wr = self.cabinW / 2 * 0.96
        if self.model == "roadster":
            g = min(g, 0.25)
        mid = max(lerp(yb, belt, 0.5), ya + 0.03)
        low = min(max(ya + 0.01, yb + 0.10), mid - 0.01)
        pts = [
            (0.0, yb + 0.02),
            (w * 0.90, ya),
            (w * 0.985, low),
            (w, mid),
            (w * 0.985, belt - 0.05),
            (w * 0.94, belt),
            (lerp(w * 0.86, wr, g), lerp(belt + 0.02, belt + 0.06, g)),
            (lerp(w * 0.70, wr * 0.90, g), lerp(yt - 0.005, yt - 0.06, g)),
            (lerp(w * 0.40, wr * 0.62, g), yt),
            (0.0, yt + 0.005),
        ]
        return pts

    # Which material a band of the loft takes (band k between section points k and k+1).
    def band_material(self, k, z):
        g = self.greenhouse(z)
        if k == 0:
            return "Trim"
        cf, cr = self.cabinZ + self.cabinL / 2, self.cabinZ - self.cabinL / 2
        if k == 6 and g > 0.55 and self.model != "roadster":
            # Side windows, with the pillars (front, middle, rear) in paint.
            pillars = [cf + 0.05, self.cabinZ + (0.35 if self.model == "pickup" else 0.1), cr + 0.05]
            if self.model in ("coupe", "super", "roadster", "pickup"):
                pillars = [cf + 0.05, cr + 0.05]
            if any(abs(z - p) < 0.07 for p in pillars[1:-1]):
                return "Body"
            if z > pillars[0] + 0.08 or z < pillars[-1] - 0.02:
                return "Body"
            return "Glass"
        if k in (7, 8) and g > 0.3:
            s = self.slope(z)
            if abs(s) > 0.45:
                return "Glass"   # windscreen and rear window
        if self.model == "roadster" and k in (7, 8) and g > 0.15 and self.slope(z) < -0.45:
            return "Glass"
        return "Body"

    def stations(self):
        zs = []
        n = 34
        for i in range(n + 1):
            zs.append(lerp(self.front, self.rear, i / n))
        # More stations over the arches and at profile corners.
        for az in (self.axle, -self.axle):
            for d in (-0.36, -0.3, -0.2, -0.1, 0.0, 0.1, 0.2, 0.3, 0.36):
                zs.append(az + d)
        for z, _ in self.profile:
            for d in (-0.03, 0.03):
                zs.append(z + d)
        zs = sorted(set(round(z, 4) for z in zs if self.rear <= z <= self.front), reverse=True)
        merged = []
        for z in zs:
            if not merged or merged[-1] - z > 0.035:
                merged.append(z)
        if merged[-1] != self.rear:
            merged.append(self.rear)
        return merged

    # [SECTION] body

    def body(self):
        mb = MeshBuilder()
        zs = self.stations()
        rings = []
        for z in zs:
            half = self.section(z)
            ring = [(x, y, z) for x, y in half] + [(-x, y, z) for x, y in reversed(half[1:-1])]
            rings.append(ring)
        n = len(rings[0])
        # Smooth normals from the loft grid (each point's neighbours along and across).
        normals = []
        for i, ring in enumerate(rings):
            row = []
            for k, p in enumerate(ring):
                a = rings[max(i - 1, 0)][k]
                b = rings[min(i + 1, len(rings) - 1)][k]
                c = ring[(k - 1) % n]
                d = ring[(k + 1) % n]
                nn = norm(cross(sub(d, c), sub(a, b)))
                # Outward: away from the car's centre line at that height.
                axis = (0, (self.floor + self.top(p[2])) / 2, p[2])
                if dot(nn, sub(p, axis)) < 0:
                    nn = (-nn[0], -nn[1], -nn[2])
                row.append(nn)
            normals.append(row)
        half_count = len(self.section(zs[0]))
        for i in range(len(rings) - 1):
            zmid = (zs[i] + zs[i + 1]) / 2
            for k in range(n):
                k2 = (k + 1) % n
                band = k if k < half_count - 1 else (n - 1 - k)
                mat = self.band_material(band, zmid)
                idx = [mb.vertex(mat, rings[i][k], normals[i][k], (i, k)), mb.vertex(mat, rings[i + 1][k], normals[i + 1][k], (i + 1, k)),
                       mb.vertex(mat, rings[i + 1][k2], normals[i + 1][k2], (i + 1, k2)),
                       mb.vertex(mat, rings[i][k2], normals[i][k2], (i, k2))]
                p = rings[i][k]
                outward = sub(p, (0, (self.floor + self.top(p[2])) / 2, p[2]))
                mb.oriented_quad(mat, idx, outward)
        # End caps: fans from the middle of the first and last sections.
        for ring, out in ((rings[0], (0, 0, 1)), (rings[-1], (0, 0, -1))):
            cy = sum(p[1] for p in ring) / len(ring)
            c = (0.0, cy, ring[0][2])
            for k in range(n):
                mb.flat_tri("Body", c, ring[k], ring[(k + 1) % n], outward=out)
        self.details(mb)
        return mb

    def details(self, mb):
        f, r, W = self.front, self.rear, self.W
        # Bumpers: dark lower valances and painted bumper bars.
        mb.box("Trim", (0, self.floor + 0.10, f - 0.06), (W * 0.86, 0.16, 0.16), 0.04)
        mb.box("Trim", (0, self.floor + 0.10, r + 0.06), (W * 0.86, 0.16, 0.16), 0.04)
        if self.model in ("pickup", "suv"):
            mb.box("Chrome", (0, self.floor + 0.22, f - 0.02), (W * 0.84, 0.12, 0.10), 0.03)
            mb.box("Chrome", (0, self.floor + 0.22, r + 0.02), (W * 0.84, 0.12, 0.10), 0.03)
        # Grille between the headlights.
        nose_y = self.top(f - 0.02)
        gy = (self.floor + 0.2 + nose_y) / 2 - 0.02
        gh = max(0.06, min(0.22, nose_y - self.floor - 0.26))
        grille_w = W * (0.34 if self.model in ("super", "roadster", "coupe") else 0.46)
        mb.box("Trim", (0, gy, f - 0.015), (grille_w, gh, 0.05), 0.01)
        if self.model in ("muscle", "pickup", "suv", "sedan"):
            mb.box("Chrome", (0, gy + gh / 2 + 0.01, f - 0.01), (grille_w * 1.02, 0.025, 0.05))
        # Headlights at the front corners.
        hz = f - 0.04
        hw = self.half_width(hz)
        hy = min(nose_y - 0.06, gy + gh * 0.3)
        size = (0.34, 0.09, 0.08) if self.model in ("super", "roadster", "coupe") else (0.30, 0.13, 0.08)
        for s in (-1, 1):
            mb.box("Headlights", (s * (hw - size[0] / 2 - 0.05), hy, hz), size, 0.015)
        # Mirrors at the foot of the front pillars.
        cf = self.cabinZ + self.cabinL / 2
        mz = cf + 0.12
        mw = self.half_width(mz)
        for s in (-1, 1):
            mb.box("Body", (s * (mw + 0.07), self.belt + 0.09, mz), (0.13, 0.09, 0.07), 0.02)
            mb.box("Trim", (s * (mw + 0.02), self.belt + 0.05, mz + 0.01), (0.06, 0.03, 0.04))
        # Door handles.
        for s in (-1, 1):
            for hz2 in ([self.cabinZ + 0.1] if self.model in ("coupe", "super", "roadster", "muscle", "pickup")
                        else [self.cabinZ + 0.35, self.cabinZ - 0.45]):
                hw2 = self.half_width(hz2)
                mb.box("Chrome", (s * (hw2 * 0.95 + 0.012), self.belt - 0.08, hz2), (0.02, 0.025, 0.12))
        # Exhausts under the rear bumper.
        pipes = [-1, 1] if self.model in ("muscle", "super", "coupe", "roadster") else [-1]
        for s in pipes:
            mb.cylinder_z("Chrome", (s * W * 0.3, self.floor + 0.05, r + 0.02), 0.045, -0.06, 0.12)
        # Model features.
        if self.model in ("wagon", "suv"):
            for s in (-1, 1):
                mb.box("Trim", (s * self.cabinW * 0.36, self.roof + 0.03, self.cabinZ - 0.1),
                       (0.05, 0.05, self.cabinL * 0.8), 0.01)
        if self.model == "suv":
            for az in (self.axle, -self.axle):   # dark arch mouldings
                for s in (-1, 1):
                    mb.box("Trim", (s * (self.W / 2 + 0.01), self.wheelR + 0.30, az), (0.04, 0.06, 0.9), 0.01)
        if self.model == "muscle":
            mb.box("Body", (0, self.top(f - 1.1) + 0.04, f - 1.1), (0.55, 0.1, 0.8), 0.04)   # bonnet scoop
            mb.box("Trim", (0, self.top(f - 1.1) + 0.05, f - 0.72), (0.42, 0.06, 0.04))
        if self.model == "super":
            for s in (-1, 1):   # side intakes behind the doors
                mb.box("Trim", (s * (self.W / 2 - 0.02), self.belt - 0.14, self.cabinZ - self.cabinL / 2 - 0.1),
                       (0.06, 0.18, 0.55), 0.02)
            mb.box("Trim", (0, self.belt + 0.1, self.rear + 0.6), (0.9, 0.02, 0.6))   # engine cover slats
        if self.model == "pickup":
            self.bed(mb)
        if self.model == "roadster":
            cr = self.cabinZ - self.cabinL / 2
            for s in (-1, 1):   # roll hoops behind the seats
                mb.box("Chrome", (s * 0.36, self.belt + 0.2, cr - 0.1), (0.06, 0.3, 0.06), 0.015)
            mb.box("Trim", (0, self.belt + 0.07, self.cabinZ - 0.05), (self.cabinW * 0.8, 0.04, self.cabinL * 0.9))

    def bed(self, mb):
        # The load bed: a dark floor inside painted walls and a tailgate.
        cr = self.cabinZ - self.cabinL / 2
        start, end = cr - 0.05, self.rear + 0.04
        length = start - end
        midz = (start + end) / 2
        wall_h = 0.34
        w = self.W / 2
        mb.box("Trim", (0, self.belt + 0.005, midz), (self.W * 0.86, 0.02, length))
        for s in (-1, 1):
            mb.box("Body", (s * (w - 0.05), self.belt + wall_h / 2, midz), (0.1, wall_h, length), 0.02)
        mb.box("Body", (0, self.belt + wall_h / 2, end + 0.04), (self.W - 0.02, wall_h, 0.08), 0.02)
        mb.box("Body", (0, self.belt + wall_h / 2, start - 0.02), (self.W - 0.02, wall_h, 0.06), 0.02)

    def taillights_anchor(self):
        return (0.0, self.bodyY + self.H * 0.2, self.rear - 0.01)

    def taillights(self):
        mb = MeshBuilder()
        y = self.taillights_anchor()[1]
        z = self.rear + 0.015
        top = self.top(self.rear + 0.02)
        y = min(y + 0.05, top - 0.08) if self.model != "pickup" else self.belt + 0.2
        if self.model in ("muscle", "super"):
            mb.box("Taillights", (0, y, z), (self.W * 0.82, 0.08, 0.05), 0.015)   # a full-width strip
        elif self.model in ("pickup", "suv", "wagon"):
            for s in (-1, 1):   # tall lamps at the corners
                mb.box("Taillights", (s * (self.half_width(z) - 0.1), y, z + 0.005), (0.14, 0.26, 0.05), 0.015)
        else:
            for s in (-1, 1):
                mb.box("Taillights", (s * (self.half_width(z) - 0.22), y, z), (0.34, 0.11, 0.05), 0.015)
        return mb.translated(self.taillights_anchor())

    # [SECTION] wheels

    def wheel(self, side):
        """A wheel at the origin turning about x; side -1 is the left one (its face at -x)."""
        mb = MeshBuilder()
        R = self.wheelR
        hw = WHEEL_WIDTH / 2
        seg = 16
        # Tyre: a lathe of the profile (radius, axial) round x, outer face towards +x.
        prof = [(0.66 * R, -hw), (0.93 * R, -hw), (0.99 * R, -hw * 0.8), (R, -hw * 0.35), (R, hw * 0.35),
                (0.99 * R, hw * 0.8), (0.93 * R, hw), (0.66 * R, hw)]
        pn = [(0, -1), (0.3, -0.95), (0.8, -0.6), (1, 0), (1, 0), (0.8, 0.6), (0.3, 0.95), (0, 1)]
        for s in range(seg + 1):
            a = 2 * math.pi * s / seg
            ca, sa = math.cos(a), math.sin(a)
            for k, ((r, x), (nr, nx)) in enumerate(zip(prof, pn)):
                n = norm((nx * side, nr * sa, nr * ca))
                mb.vertex("Rubber", (x * side, r * sa, r * ca), n, (s, k))
        for s in range(seg):
            for k in range(len(prof) - 1):
                idx = [mb.group("Rubber")[3][key] for key in ((s, k), (s + 1, k), (s + 1, k + 1), (s, k + 1))]
                a = 2 * math.pi * (s + 0.5) / seg
                r = (prof[k][0] + prof[k + 1][0]) / 2
                xo = (prof[k][1] + prof[k + 1][1]) / 2
                nr, nx = (pn[k][0] + pn[k + 1][0]) / 2, (pn[k][1] + pn[k + 1][1]) / 2
                mb.oriented_quad("Rubber", idx, (nx * side, nr * math.sin(a), nr * math.cos(a)))
        # Rim: a lip ring on the outer face, a dished centre with five spokes, the hub.
        face = hw * 0.85 * side
        rim_r = 0.66 * R
        for s in range(seg):
            a0, a1 = 2 * math.pi * s / seg, 2 * math.pi * (s + 1) / seg
            p = lambda r, a, x: (x, r * math.sin(a), r * math.cos(a))
            mb.flat_quad("Rim", p(rim_r, a0, face), p(rim_r * 0.86, a0, face - 0.01 * side), p(rim_r * 0.86, a1, face - 0.01 * side),
                         p(rim_r, a1, face), outward=(side, 0, 0))
            # Dark barrel inside the lip.
            mb.flat_quad("Trim", p(rim_r * 0.86, a0, face - 0.02 * side), p(rim_r * 0.86, a0, -hw * side * 0.5),
                         p(rim_r * 0.86, a1, -hw * side * 0.5), p(rim_r * 0.86, a1, face - 0.02 * side),
                         outward=(0, -math.sin((a0 + a1) / 2), -math.cos((a0 + a1) / 2)))
        spokes = 5
        for k in range(spokes):
            a = 2 * math.pi * k / spokes
            ca, sa = math.cos(a), math.sin(a)
            mid_r = rim_r * 0.5
            centre = (face - 0.012 * side, mid_r * sa, mid_r * ca)
            # A spoke: a flat bar from the hub to the lip, turned to its angle.
            l, wdt, th = rim_r * 0.78, 0.045, 0.022
            corners = []
            for dx in (-th / 2, th / 2):
                for dl in (-l / 2, l / 2):
                    for dw in (-wdt / 2, wdt / 2):
                        corners.append((centre[0] + dx, centre[1] + dl * sa + dw * ca, centre[2] + dl * ca - dw * sa))
            mb.hull("Rim", corners, centre)
        mb.cylinder_x("Chrome", (0, 0, 0), 0.06, face - 0.03 * side if side > 0 else face + 0.0, face + 0.0 if side > 0 else face + 0.03,
                      segments=8)
        # Brake disc and caliper behind the spokes.
        disc_x = face - 0.05 * side
        mb.cylinder_x("BrakeDisc", (0, 0, 0), rim_r * 0.78, min(disc_x, disc_x - 0.02 * side), max(disc_x, disc_x - 0.02 * side),
                      segments=14)
        mb.box("Caliper", (disc_x - 0.005 * side, rim_r * 0.55, -rim_r * 0.25), (0.05, 0.09, 0.14), 0.01)
        return mb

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
            pos = [(-p[0], p[1], p[2]) for p in pos]
            nor = [(-n[0], n[1], n[2]) for n in nor]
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

    def glb(self, roots):
        mats = []
        for name in self.materials:
            colour, metallic, rough, emission = MATERIALS[name]
            m = {"name": name, "pbrMetallicRoughness": {"baseColorFactor": list(colour), "metallicFactor": metallic,
                                                        "roughnessFactor": rough}}
            if any(emission):
                m["emissiveFactor"] = list(emission)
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
    return w.glb([root, spoilers])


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
