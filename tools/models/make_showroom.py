#!/usr/bin/env python3
"""Makes the garage's showroom room, content/models/showroom.glb (one glTF 2.0 binary file).

    python3 tools/models/make_showroom.py [OUTPUT_FILE]     (default: content/models/showroom.glb)

A photo studio round the turntable: a curved backdrop (a cyclorama: the floor sweeps up into the
back and left walls, the corner between them rounded) in pale grey, a panelled wall of dark slats
on the right, a rig of light strips hung over the car, tall light strips on the backdrop, a
glowing skirting line, the game's name in neon letters on the back wall over an accent line, and
the turntable (a glossy black disc with a rim of light). Above the walls there is no ceiling: the
camera's dark background stands for the hall, which costs less to draw than a lit surface. The floor and the turntable are not in the file: the game draws them (they are
polished, and the floor is the ground the cars stand on).

The room is built in the game's axes (x to the right, y up, z out of the back wall), the car's
place at the origin, and mirrored to glTF's on writing (the game mirrors it back). Every piece of
one material is one mesh; the light strips and letters are emissive, so they show in the paint's
reflections and the polished floor. Only the Python standard library is needed.
"""
import json
import math
import os
import struct
import sys

BACK_Z = -9.0          # the backdrop's back wall
LEFT_X = -9.0          # the backdrop's left wall
RIGHT_X = 10.5         # the slatted wall
FRONT_Z = 10.5         # the wall behind the cameras
HEIGHT = 4.6           # the walls: above them the dark of the hall (the camera's background)
COVE = 1.2             # radius of the sweep from the floor into the backdrop
CORNER = 2.2           # radius of the backdrop's rounded corner
CAR_YAW = 150.0        # degrees: the light rig lies along the car on show

# name: base colour (r, g, b, a), metallic, roughness, emission (r, g, b)
MATERIALS = {
    "Backdrop":   ((0.46, 0.47, 0.50, 1), 0.0, 0.55, (0.055, 0.056, 0.062)),
    "Slats":      ((0.13, 0.12, 0.12, 1), 0.0, 0.6, (0.0, 0.0, 0.0)),
    "WallDark":   ((0.09, 0.09, 0.10, 1), 0.0, 0.8, (0.0, 0.0, 0.0)),
    "Housing":    ((0.05, 0.05, 0.06, 1), 0.6, 0.4, (0.0, 0.0, 0.0)),
    "LightStrip": ((1.0, 1.0, 1.0, 1), 0.0, 0.3, (1.0, 0.98, 0.94)),
    "Neon":       ((1.0, 1.0, 1.0, 1), 0.0, 0.3, (0.7, 0.67, 0.63)),
    "Accent":     ((0.85, 0.35, 0.05, 1), 0.0, 0.3, (0.95, 0.42, 0.08)),
    "Turntable":  ((0.03, 0.03, 0.035, 1), 0.1, 0.06, (0.0, 0.0, 0.0)),
    "TurntableRim": ((0.85, 0.35, 0.05, 1), 0.0, 0.3, (1.0, 0.45, 0.1)),
    "Step":       ((0.11, 0.11, 0.12, 1), 0.0, 0.4, (0.0, 0.0, 0.0)),
    "SignPanel":  ((0.07, 0.07, 0.08, 1), 0.2, 0.35, (0.01, 0.01, 0.012)),
}


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    n = math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])
    return (a[0] / n, a[1] / n, a[2] / n) if n > 0 else (0.0, 1.0, 0.0)


class Builder:
    """Triangles per material, in the game's axes; a triangle's front is counter-clockwise seen from outside."""

    def __init__(self):
        self.groups = {}

    def group(self, material):
        return self.groups.setdefault(material, {"p": [], "n": [], "i": []})

    def vertex(self, material, p, n):
        g = self.group(material)
        g["p"].append(p)
        g["n"].append(n)
        return len(g["p"]) - 1

    def quad(self, material, a, b, c, d, normal=None):
        """A flat quad a b c d, counter-clockwise seen from the side its normal points to."""
        face = cross(sub(b, a), sub(c, a))
        n = norm(normal) if normal else norm(face)
        ids = [self.vertex(material, p, n) for p in (a, b, c, d)]
        if face[0] * n[0] + face[1] * n[1] + face[2] * n[2] < 0:
            ids = [ids[0], ids[3], ids[2], ids[1]]
        self.group(material)["i"].extend([ids[0], ids[1], ids[2], ids[0], ids[2], ids[3]])

    def box(self, material, centre, size, yaw=0.0, skip_bottom=True):
        """A box about centre, turned by yaw degrees about the vertical."""
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))

        def at(x, y, z):
            return (centre[0] + x * c + z * s, centre[1] + y, centre[2] - x * s + z * c)

        def turned(n):
            return (n[0] * c + n[2] * s, n[1], -n[0] * s + n[2] * c)

        faces = [
            ((1, 0, 0), [(hx, -hy, hz), (hx, -hy, -hz), (hx, hy, -hz), (hx, hy, hz)]),
            ((-1, 0, 0), [(-hx, -hy, -hz), (-hx, -hy, hz), (-hx, hy, hz), (-hx, hy, -hz)]),
            ((0, 1, 0), [(-hx, hy, hz), (hx, hy, hz), (hx, hy, -hz), (-hx, hy, -hz)]),
            ((0, 0, 1), [(-hx, -hy, hz), (hx, -hy, hz), (hx, hy, hz), (-hx, hy, hz)]),
            ((0, 0, -1), [(hx, -hy, -hz), (-hx, -hy, -hz), (-hx, hy, -hz), (hx, hy, -hz)]),
        ]
        if not skip_bottom:
            faces.append(((0, -1, 0), [(-hx, -hy, -hz), (hx, -hy, -hz), (hx, -hy, hz), (-hx, -hy, hz)]))
        for n, corners in faces:
            self.quad(material, *[at(*p) for p in corners], normal=turned(n))

    def bar(self, material, a, b, width, depth, facing):
        """A straight bar of square ends from a to b (points on a wall), width across it in the
        wall, depth out of the wall along facing (the wall's normal)."""
        along = norm(sub(b, a))
        side = norm(cross(facing, along))
        w, f = scale(side, width / 2), scale(facing, depth)
        # front face, then the four sides
        p = [sub(a, w), add(a, w), add(b, w), sub(b, w)]
        q = [add(x, f) for x in p]
        self.quad(material, q[0], q[1], q[2], q[3], normal=facing)
        for i in range(4):
            j = (i + 1) % 4
            n = norm(sub(scale(add(p[i], p[j]), 0.5), scale(add(a, b), 0.5)))
            self.quad(material, p[i], p[j], q[j], q[i], normal=n)

    def surface(self, material, rows):
        """A smooth grid of (point, normal) rows; the triangles face the normals."""
        ids = [[self.vertex(material, p, n) for p, n in row] for row in rows]
        g = self.group(material)
        for r in range(len(rows) - 1):
            for k in range(len(rows[r]) - 1):
                a, b, c, d = ids[r][k], ids[r][k + 1], ids[r + 1][k + 1], ids[r + 1][k]
                pa, pb, pc = g["p"][a], g["p"][b], g["p"][c]
                face = cross(sub(pb, pa), sub(pc, pa))
                n = g["n"][a]
                if face[0] * n[0] + face[1] * n[1] + face[2] * n[2] >= 0:
                    g["i"].extend([a, b, c, a, c, d])
                else:
                    g["i"].extend([a, c, b, a, d, c])


# [1] The backdrop: a plan line along the back wall, round the corner and along the left wall;
# at each point of it a section that sweeps from the floor up the wall.
def plan():
    """(x, z, inward normal) along the foot of the backdrop's walls."""
    # the straight runs in 2 m steps, so that each cell of the plan gets its own piece
    pts = [(RIGHT_X - (RIGHT_X - LEFT_X - CORNER) * k / 9, BACK_Z, (0.0, 1.0)) for k in range(10)]
    cx, cz = LEFT_X + CORNER, BACK_Z + CORNER
    steps = 14
    for k in range(1, steps):
        a = math.radians(270.0 - 90.0 * k / steps)
        x, z = cx + CORNER * math.cos(a), cz + CORNER * math.sin(a)
        pts.append((x, z, ((cx - x) / CORNER, (cz - z) / CORNER)))
    pts += [(LEFT_X, BACK_Z + CORNER + (FRONT_Z - BACK_Z - CORNER) * k / 9, (1.0, 0.0)) for k in range(10)]
    return pts


def section():
    """(inset from the wall, height, normal's share out of the wall, normal's share up)."""
    out = []
    steps = 10
    for k in range(steps + 1):
        a = math.radians(90.0 * k / steps)
        out.append((COVE - COVE * math.sin(a), max(COVE - COVE * math.cos(a), 0.002), math.sin(a), math.cos(a)))
    for y in (COVE + 1.4, HEIGHT):
        out.append((0.0, y, 1.0, 0.0))
    return out


def backdrop(mb):
    rows = []
    for inset, y, out, up in section():
        row = []
        for x, z, (nx, nz) in plan():
            row.append(((x + nx * inset, y, z + nz * inset), norm((nx * out, up, nz * out))))
        rows.append(row)
    mb.surface("Backdrop", rows)


# [2] The right wall: dark vertical flutes (one layer: a ridge, a groove, a ridge...), a glowing
# line at their foot.
def slat_wall(mb, pitch=0.36, depth=0.07):
    rows = []
    z = BACK_Z
    k = 0
    while z < FRONT_Z:
        x = RIGHT_X - (depth if k % 2 == 0 else 0.0)
        # the flute's side faces half into the room, half along it
        n = norm((-1.0, 0.0, 0.35 if k % 2 == 0 else -0.35))
        rows.append([((x, 0.0, z), n), ((x, HEIGHT, z), n)])
        z += pitch / 2
        k += 1
    mb.surface("Slats", [list(col) for col in zip(*rows)])
    mb.bar("Accent", (RIGHT_X - depth, 0.2, BACK_Z + 0.1), (RIGHT_X - depth, 0.2, FRONT_Z - 0.1), 0.05, 0.06, (-1, 0, 0))


# [3] The front wall behind the cameras.
def shell(mb):
    mb.quad("WallDark", (RIGHT_X, 0, FRONT_Z), (LEFT_X, 0, FRONT_Z), (LEFT_X, HEIGHT, FRONT_Z), (RIGHT_X, HEIGHT, FRONT_Z),
            normal=(0, 0, -1))
    # No ceiling: the camera's dark background is drawn there, which costs less than a lit surface.


# [4] The light rig over the car: three long strips along it and two across its ends, each lit
# face under a dark housing, hung from above.
def light_rig(mb):
    y = 6.3
    for across in (-1.3, 0.0, 1.3):
        c = rotated((across, y, 0.0))
        mb.box("Housing", (c[0], y + 0.09, c[2]), (0.34, 0.12, 6.6), CAR_YAW)
        mb.box("LightStrip", (c[0], y, c[2]), (0.26, 0.06, 6.4), CAR_YAW, skip_bottom=False)
    for along in (-3.6, 3.6):
        c = rotated((0.0, y, along))
        mb.box("Housing", (c[0], y + 0.09, c[2]), (3.3, 0.12, 0.3), CAR_YAW)
        mb.box("LightStrip", (c[0], y, c[2]), (3.1, 0.06, 0.22), CAR_YAW, skip_bottom=False)
    for across in (-1.3, 1.3):   # the hangers
        for along in (-3.0, 3.0):
            c = rotated((across, y, along))
            mb.box("Housing", (c[0], (y + 8.0) / 2, c[2]), (0.04, 8.0 - y, 0.04), CAR_YAW)   # up into the dark


def rotated(p):
    c, s = math.cos(math.radians(CAR_YAW)), math.sin(math.radians(CAR_YAW))
    return (p[0] * c + p[2] * s, p[1], -p[0] * s + p[2] * c)


# [5] Tall strips on the backdrop, in pairs either side of the name, and on the left wall.
def wall_strips(mb):
    for x in (4.4, 4.9, 6.9, 7.4):
        mb.bar("LightStrip", (x, COVE + 0.15, BACK_Z), (x, HEIGHT - 0.3, BACK_Z), 0.12, 0.06, (0, 0, 1))
    for z in (-1.0, -0.5, 4.0, 4.5):
        mb.bar("LightStrip", (LEFT_X, COVE + 0.15, z), (LEFT_X, HEIGHT - 0.3, z), 0.12, 0.06, (1, 0, 0))


# [6] The game's name in neon letters: strokes (straight lines and arcs) of a letter cell one
# x-height tall, on a dark panel with an accent line under it.
def arc(cx, cy, rx, ry, a0, a1, steps=12):
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * k / steps)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * k / steps))) for k in range(steps + 1)]


# letter: (advance, strokes); a stroke is a list of points, x to the right, y up, the baseline at 0
LETTERS = {
    "T": (1.0, [[(0.0, 1.45), (0.9, 1.45)], [(0.45, 1.45), (0.45, 0.0)]]),
    "o": (1.0, [arc(0.42, 0.5, 0.42, 0.5, 0, 360, 20)]),
    "r": (0.75, [[(0.0, 0.0), (0.0, 1.0)], arc(0.5, 0.45, 0.5, 0.5, 180, 85, 8)]),
    "v": (0.95, [[(0.0, 1.0), (0.42, 0.0), (0.84, 1.0)]]),
    "a": (1.02, [arc(0.42, 0.5, 0.42, 0.5, 0, 360, 20), [(0.84, 1.0), (0.84, 0.0)]]),
    "l": (0.4, [[(0.0, 1.45), (0.0, 0.0)]]),
    "i": (0.4, [[(0.0, 1.0), (0.0, 0.0)], [(0.0, 1.3), (0.0, 1.42)]]),
    "n": (1.0, [[(0.0, 0.0), (0.0, 1.0)], [(0.0, 0.58)] + arc(0.42, 0.58, 0.42, 0.42, 180, 0, 10)[1:] + [(0.84, 0.0)]]),
    "e": (1.0, [[(0.02, 0.5), (0.84, 0.5)], arc(0.42, 0.5, 0.42, 0.5, 0, 315, 18)]),
}


def sign(mb, text="Torvaline", centre_x=-4.45, base_y=1.4, size=0.6, stroke=0.085):
    """The letters run towards -x: from the room's front, looking at the back wall, +x is on the left."""
    width = sum(LETTERS[ch][0] for ch in text) * size - 0.15 * size
    x0 = centre_x + width / 2
    z = BACK_Z
    pad = 0.45
    mb.box("SignPanel", (centre_x, base_y + 0.7 * size, z + 0.03), (width + 2 * pad, 1.45 * size + 2 * pad, 0.06))
    x = x0
    for ch in text:
        advance, strokes = LETTERS[ch]
        for s in strokes:
            pts = [(x - px * size, base_y + py * size, z + 0.06) for px, py in s]
            for a, b in zip(pts, pts[1:]):
                # each piece a little longer than its stretch, so the joints close
                d = norm(sub(b, a))
                mb.bar("Neon", sub(a, scale(d, stroke / 2.5)), add(b, scale(d, stroke / 2.5)), stroke, 0.05, (0, 0, 1))
        x -= advance * size
    line_y = base_y - 0.3
    mb.bar("Accent", (x0, line_y, z + 0.06), (x0 - width, line_y, z + 0.06), 0.06, 0.04, (0, 0, 1))


# [7] The turntable: a glossy black disc 1.5 cm above the floor, its rim a line of light in the
# accent's colour, on a wider dark step.
def disc_ring(mb, material, r0, r1, y, steps=96):
    """A flat ring (a disc with r0 = 0) facing up."""
    for k in range(steps):
        a0, a1 = 2 * math.pi * k / steps, 2 * math.pi * (k + 1) / steps
        p = [(r0 * math.cos(a0), y, r0 * math.sin(a0)), (r1 * math.cos(a0), y, r1 * math.sin(a0)),
             (r1 * math.cos(a1), y, r1 * math.sin(a1)), (r0 * math.cos(a1), y, r0 * math.sin(a1))]
        if r0 == 0:
            i = [mb.vertex(material, q, (0, 1, 0)) for q in p[:3]]
            g = mb.group(material)["i"]
            g.extend([i[0], i[2], i[1]] if cross(sub(p[1], p[0]), sub(p[2], p[0]))[1] < 0 else i)
        else:
            mb.quad(material, *p, normal=(0, 1, 0))


def band(mb, material, r, y0, y1, steps=96):
    """An upright band round the vertical axis, facing out."""
    for k in range(steps):
        a0, a1 = 2 * math.pi * k / steps, 2 * math.pi * (k + 1) / steps
        am = (a0 + a1) / 2
        mb.quad(material, (r * math.cos(a0), y0, r * math.sin(a0)), (r * math.cos(a1), y0, r * math.sin(a1)),
                (r * math.cos(a1), y1, r * math.sin(a1)), (r * math.cos(a0), y1, r * math.sin(a0)),
                normal=(math.cos(am), 0, math.sin(am)))


def turntable(mb):
    disc_ring(mb, "Turntable", 0.0, 3.2, 0.015)
    disc_ring(mb, "TurntableRim", 3.2, 3.27, 0.013)
    band(mb, "TurntableRim", 3.27, 0.0, 0.013)
    disc_ring(mb, "Step", 3.27, 3.9, 0.004)
    band(mb, "Step", 3.9, 0.0, 0.004, 48)


def build():
    mb = Builder()
    backdrop(mb)
    slat_wall(mb)
    shell(mb)
    light_rig(mb)
    wall_strips(mb)
    sign(mb)
    turntable(mb)
    return mb


# [8] glTF writing: under a node "Showroom", a mesh for each material in each 4 m square of the
# floor plan its triangles stand over. The game draws, culls and shades each mesh as one part:
# small parts are left out where they are out of view, and the walls far from the car are
# shaded without the shadow map's look-ups, which only reach round it.
CELL = 4.0


def pieces(mb):
    """(material, part name, (positions, normals, indices)) for each material and cell."""
    out = []
    for name in sorted(mb.groups):
        g = mb.groups[name]
        cells = {}
        for t in range(0, len(g["i"]), 3):
            tri = g["i"][t:t + 3]
            cx = sum(g["p"][i][0] for i in tri) / 3
            cz = sum(g["p"][i][2] for i in tri) / 3
            cells.setdefault((math.floor(cx / CELL), math.floor(cz / CELL)), []).append(tri)
        for (i, j), tris in sorted(cells.items()):
            remap, ps, ns, ix = {}, [], [], []
            for tri in tris:
                for v in tri:
                    if v not in remap:
                        remap[v] = len(ps)
                        ps.append(g["p"][v])
                        ns.append(g["n"][v])
                    ix.append(remap[v])
            out.append((name, "%s_%d_%d" % (name, i, j), (ps, ns, ix)))
    return out


def glb(mb):
    bin_ = bytearray()
    views, accessors, meshes, nodes, materials = [], [], [], [], []

    def view(data, target):
        while len(bin_) % 4:
            bin_.append(0)
        views.append({"buffer": 0, "byteOffset": len(bin_), "byteLength": len(data), "target": target})
        bin_.extend(data)
        return len(views) - 1

    for name, part, (ps, ns, ix) in pieces(mb):
        colour, metallic, roughness, emission = MATERIALS[name]
        if not any(m["name"] == name for m in materials):
            materials.append({"name": name, "pbrMetallicRoughness": {"baseColorFactor": list(colour), "metallicFactor": metallic,
                                                                      "roughnessFactor": roughness},
                              "emissiveFactor": list(emission)})
        material = [m["name"] for m in materials].index(name)
        # glTF's +x is the game's left: x mirrored, and with it the triangles' turning
        pos = [(-p[0], p[1], p[2]) for p in ps]
        nrm = [(-n[0], n[1], n[2]) for n in ns]   # (the game turns them back on reading)
        idx = []
        for t in range(0, len(ix), 3):
            idx += [ix[t], ix[t + 2], ix[t + 1]]
        pv = view(b"".join(struct.pack("<3f", *p) for p in pos), 34962)
        nv = view(b"".join(struct.pack("<3f", *n) for n in nrm), 34962)
        wide = len(pos) >= 65536
        iv = view(struct.pack("<%d%s" % (len(idx), "I" if wide else "H"), *idx), 34963)
        lo = [min(p[k] for p in pos) for k in range(3)]
        hi = [max(p[k] for p in pos) for k in range(3)]
        accessors.append({"bufferView": pv, "componentType": 5126, "count": len(pos), "type": "VEC3", "min": lo, "max": hi})
        accessors.append({"bufferView": nv, "componentType": 5126, "count": len(nrm), "type": "VEC3"})
        accessors.append({"bufferView": iv, "componentType": 5125 if wide else 5123, "count": len(idx), "type": "SCALAR"})
        a = len(accessors) - 3
        meshes.append({"name": part, "primitives": [{"attributes": {"POSITION": a, "NORMAL": a + 1}, "indices": a + 2,
                                                      "material": material}]})
        nodes.append({"name": part, "mesh": len(meshes) - 1})
    nodes.append({"name": "Showroom", "children": list(range(len(nodes)))})
    doc = {"asset": {"version": "2.0", "generator": "tools/models/make_showroom.py"}, "scene": 0,
           "scenes": [{"nodes": [len(nodes) - 1]}], "nodes": nodes, "meshes": meshes, "materials": materials,
           "accessors": accessors, "bufferViews": views, "buffers": [{"byteLength": len(bin_)}]}
    js = json.dumps(doc, separators=(",", ":")).encode()
    js += b" " * ((4 - len(js) % 4) % 4)
    while len(bin_) % 4:
        bin_.append(0)
    body = struct.pack("<II", len(js), 0x4E4F534A) + js + struct.pack("<II", len(bin_), 0x004E4942) + bytes(bin_)
    return struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "content", "models",
                                                               "showroom.glb")
    mb = build()
    data = glb(mb)
    with open(out, "wb") as f:
        f.write(data)
    tris = sum(len(g["i"]) // 3 for g in mb.groups.values())
    print("%s: %d triangles, %d materials, %d bytes" % (os.path.normpath(out), tris, len(mb.groups), len(data)))


if __name__ == "__main__":
    main()
