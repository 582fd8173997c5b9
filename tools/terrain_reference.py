#!/usr/bin/env python3
"""Writes the expected values of core/terrain/tests/terrain_golden.inc.

An independent model of the game's landscape rules, written from their description and not
from the client's code: the cell split hash, the landblock mesh with its planes, merge keys,
water kinds and stitching, the road-clearance zones, the ground texture plan with its pick
hash, the palette-shift choice, and the scenery placed over seeded random terrain words and
heights. Single-precision steps are done in Python's double and rounded once to single
(exact for +, -, *, / and sqrt); the double-precision steps are Python's own floats; the
frame maths (headings, placing a point by a frame) comes from tools/frame_reference.py, and
the power function is evaluated with mpmath and rounded once, which is what the client's
correctly rounded maths gives. The random inputs come from a fixed 64-bit generator, so the
table does not depend on the Python version.

Run: python3 tools/terrain_reference.py > core/terrain/tests/terrain_golden.inc
or tools/terrain_reference.py --check to compare the generated text with the committed file.
"""

import contextlib
import io
import math
import pathlib
import sys

import mpmath

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import frame_reference as fr  # noqa: E402

f32 = fr.f32
bits = fr.bits
add, sub, mul, div = fr.add, fr.sub, fr.mul, fr.div
M32 = 0xFFFFFFFF
TARGET = "core/terrain/tests/terrain_golden.inc"


class Random:
    """A 64-bit linear congruential generator; each draw is the high 32 bits."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def u32(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return self.state >> 32

    def below(self, n):
        return self.u32() % n

    def unit(self):
        return self.u32() / 4294967296.0


def frac(h):
    return f32((h & M32) / 4294967296.0)


def powf(x, y):
    with mpmath.workprec(120):
        value = mpmath.power(mpmath.mpf(x), mpmath.mpf(y))
    return fr.f32(fr.round_to(value, 24))


def word(road, ttype, scene):
    return (road & 3) | ((ttype & 31) << 2) | ((scene & 31) << 11)


def wtype(w):
    return (w >> 2) & 31


def wroad(w):
    return w & 3


# ---- the split and the mesh ---------------------------------------------------------------

def sw_to_ne_cut(x, y):
    v = ((x * 0x0CCAC033 + 0x6C1AC587) * y - x * 0x421BE3BD - 0x519B8F25) & M32
    return v >= 0x80000000


def cells_for(stride):
    return 8 // stride if stride in (1, 2, 4, 8) else 8


def make_plane(p0, p1, p2):
    ax, ay, az = p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]
    bx, by, bz = p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]
    nx = ay * bz - az * by
    ny = az * bx - ax * bz
    nz = ax * by - ay * bx
    length = math.sqrt((nx * nx + ny * ny) + nz * nz)
    if length == 0:
        nx, ny, nz = 0.0, 0.0, 1.0
    else:
        nx, ny, nz = nx / length, ny / length, nz / length

    def dot(p):
        return (nx * p[0] + ny * p[1]) + nz * p[2]

    d = -((dot(p0) + dot(p1)) + dot(p2)) / 3.0
    return (f32(nx), f32(ny), f32(nz)), f32(d)


def rotation_keys(corners, kind):
    keys = []
    for r in range(4):
        key = kind
        for k in range(4):
            w = corners[(r + k) % 4]
            key |= wtype(w) << (15 - 5 * k)
            key |= wroad(w) << (26 - 2 * k)
        keys.append(key)
    uniform = all(wtype(w) == wtype(corners[0]) and wroad(w) == 0 for w in corners)
    return keys, (3 if uniform else 0)


def water_kinds(terrain):
    def wet(i, j):
        return 16 <= wtype(terrain[i * 9 + j]) <= 20

    cells = []
    for i in range(8):
        for j in range(8):
            corners = [wet(i, j), wet(i + 1, j), wet(i + 1, j + 1), wet(i, j + 1)]
            if corners[0]:
                cells.append(2 if all(corners[1:]) else 1)
            else:
                cells.append(1 if any(corners[1:]) else 0)
    if all(c == 0 for c in cells):
        block = 0
    elif all(c == 2 for c in cells):
        block = 2
    else:
        block = 1
    return cells, block


def fmin_numbers(values):
    numbers = [v for v in values if not math.isnan(v)]
    return min(numbers) if numbers else math.nan


class Mesh:
    pass


def mesh_of(terrain, heights, record_id, table, bx, by, stride, trans_dir, pal_shift=None,
            surf_type=0):
    n = cells_for(stride)
    side = n + 1
    scale = 8 // n
    step = 192.0 / n
    m = Mesh()
    m.n = n
    m.vertices = []
    for i in range(side):
        for j in range(side):
            m.vertices.append([f32(step * i), f32(step * j), table[heights[(j + 9 * i) * scale]]])
    kind = 0x10000000 if (surf_type != 0 or stride == 1) else 0x40000000
    rx, ry = record_id >> 24, (record_id >> 16) & 0xFF
    m.split, m.polygons, m.keys = [], [], []
    for i in range(n):
        for j in range(n):
            cut = sw_to_ne_cut(bx * 8 + i, by * 8 + j)
            m.split.append(cut)
            g = lambda a, b: terrain[(a * scale) * 9 + b * scale]  # noqa: E731
            corners = [g(i, j), g(i + 1, j), g(i + 1, j + 1), g(i, j + 1)]
            keys, uniform = rotation_keys(corners, kind)
            key, rotation = keys[0], 0
            if pal_shift is not None:
                chosen = select(pal_shift, keys, rx * 8 + i, ry * 8 + j)
                key, rotation = chosen["key"], chosen["rotation"]
            m.keys.append((key, rotation))
            at = [i * side + j, (i + 1) * side + j, (i + 1) * side + j + 1, i * side + j + 1]
            triangles = [(0, 1, 2), (0, 2, 3)] if cut else [(0, 1, 3), (2, 3, 1)]
            for tri in triangles:
                m.polygons.append({
                    "vertices": [at[c] for c in tri],
                    "corners": [(c - rotation) % 4 for c in tri],
                    "uniform": uniform,
                })
    plan_planes(m)
    if n == 8:
        m.cell_water, m.block_water = water_kinds(terrain)
    else:
        m.cell_water, m.block_water = [], 0
    looked_up = [table[h] for h in heights]
    m.z_max = f32(max(looked_up) + 200.0)
    m.z_min = f32(min(looked_up) - 1.0)
    stitch(m, heights, table, trans_dir)
    return m


def plan_planes(m):
    for p in m.polygons:
        v = [m.vertices[k] for k in p["vertices"]]
        p["normal"], p["d"] = make_plane(*v)


EDGES = {1: "N", 2: "S", 3: "E", 4: "W", 5: "NW", 6: "WS", 7: "NE", 8: "SE"}


def stitch(m, heights, table, trans_dir):
    n = m.n
    if trans_dir == 0 or not (2 <= n <= 7):
        return
    side = n + 1

    def idx(i, j):
        return i * side + j

    for edge in EDGES.get(trans_dir, ""):
        for k in range(1, n, 2):
            if edge in "NS":
                j = n if edge == "N" else 0
                m.vertices[idx(k, j)][2] = mul(0.5, add(m.vertices[idx(k - 1, j)][2],
                                                        m.vertices[idx(k + 1, j)][2]))
            else:
                i = n if edge == "E" else 0
                m.vertices[idx(i, k)][2] = mul(0.5, add(m.vertices[idx(i, k - 1)][2],
                                                        m.vertices[idx(i, k + 1)][2]))
    if n == 4 and 1 <= trans_dir <= 4:
        # 1 acts on the south edge, 2 on the north, 3 on the west, 4 on the east.
        opposite = {1: "S", 2: "N", 3: "W", 4: "E"}[trans_dir]

        def h(p):
            if opposite == "S":
                return table[heights[p * 9]]
            if opposite == "N":
                return table[heights[p * 9 + 8]]
            if opposite == "W":
                return table[heights[p]]
            return table[heights[72 + p]]

        def vertex(k):
            return {"S": (k, 0), "N": (k, n), "W": (0, k), "E": (n, k)}[opposite]

        for k, p in ((1, 2), (3, 6)):
            i, j = vertex(k)
            z = m.vertices[idx(i, j)][2]
            m.vertices[idx(i, j)][2] = fmin_numbers([
                z, sub(mul(2.0, h(p - 1)), h(p - 2)), sub(mul(2.0, h(p + 1)), h(p + 2))])
    plan_planes(m)


# ---- the ground texture plan --------------------------------------------------------------

def rotate_code(c):
    c *= 2
    return c - 15 if c > 15 else c


def road_codes(key):
    r = 0
    for corner, shift in enumerate((26, 24, 22, 20)):
        if (key >> shift) & 3:
            r |= 1 << corner
    if r == 0:
        return False, 0, 0
    if r == 15:
        return True, 0, 0
    pairs = {7: (3, 6), 11: (9, 3), 13: (9, 12), 14: (6, 12)}
    first, second = pairs.get(r, (r, 0))
    return False, first, second


def terrain_tex(merge, ttype):
    descs = merge["descs"]
    if not descs:
        return None
    for d in descs:
        if d == ttype:
            return d
    return descs[0]


def pattern(t0, t1, t2, t3):
    if t0 == t1 == t2 == t3:
        return t0, []
    if t0 == t1 == t2 != t3:
        return t0, [(t3, 8)]
    if t0 == t1 == t3 != t2:
        return t0, [(t2, 4)]
    if t0 == t1 and t2 == t3 and t2 != t0:
        return t0, [(t2, 12)]
    if t0 == t1 and t2 != t0 and t3 != t0 and t2 != t3:
        return t0, [(t2, 4), (t3, 8)]
    if t0 == t2 == t3 != t1:
        return t0, [(t1, 2)]
    if t0 == t2 and t1 != t0 and t3 != t0:
        return t0, [(t1, 2), (t3, 8)]
    if t0 == t3 and t1 == t2 != t0:
        return t0, [(t1, 6)]
    if t0 == t3 and t1 != t0 and t2 != t0 and t1 != t2:
        return t0, [(t1, 2), (t2, 4)]
    # t0 differs from the other three.
    if t1 == t2 == t3:
        return t1, [(t0, 1)]
    if t1 == t2 != t3:
        return t1, [(t0, 1), (t3, 8)]
    if t1 == t3 != t2:
        return t1, [(t0, 1), (t2, 4)]
    if t2 == t3 != t1:
        return t2, [(t0, 1), (t1, 2)]
    return t0, [(t1, 2), (t2, 4), (t3, 8)]


def pick(f, n):
    p = math.floor(f32(f * n))
    return p if 0 <= p < n else 0


def turns(code, wanted):
    for r in range(4):
        if code == wanted:
            return r
        code = rotate_code(code)
    return None


def ground_plan(merge, key):
    types = [(key >> 15) & 31, (key >> 10) & 31, (key >> 5) & 31, key & 31]
    base, overlays = pattern(*types)
    all_road, first, second = road_codes(key)
    descs = merge["descs"]
    if all_road:
        return (terrain_tex(merge, 32) if descs else None), []
    plan_base = terrain_tex(merge, base) if descs else None
    f = frac(key * 0x523AA99E + 0xAE3618B6)
    out = []
    for ttype, code in overlays:
        maps = merge["corner"] if bin(code).count("1") == 1 else merge["side"]
        if not maps:
            continue
        entry_code, tex = maps[pick(f, len(maps))]
        r = turns(entry_code, code)
        if r is None:
            continue
        if descs:
            out.append((1, ttype if ttype in descs else descs[0], tex, r))
        else:
            out.append((0, ttype, tex, r))
    if descs and first != 0 and merge["road"]:
        road_type = terrain_tex(merge, 32)
        roads = merge["road"]
        p = pick(f, len(roads))
        for code in (first, second):
            if code == 0:
                continue
            for k in range(len(roads)):
                entry_code, tex = roads[(p + k) % len(roads)]
                r = turns(entry_code, code)
                if r is not None:
                    out.append((1, road_type, tex, r))
                    break
    return plan_base, out


# ---- palette shifts -----------------------------------------------------------------------

def select(pal_shift, keys, x, y):
    r0 = min(range(4), key=lambda r: (keys[r], r))
    n = len(pal_shift)
    h = (x * ((y * 0x9DD24121 - 0x421BE3BD) & M32) + y * 0x6C1AC587 - 0x791C2B27) & M32
    start = (n * h) >> 32
    key0 = keys[0]
    types = [(key0 >> 15) & 31, (key0 >> 10) & 31, (key0 >> 5) & 31, key0 & 31]
    road_cell = (key0 >> 20) & 0xFF != 0

    def palettes(texture):
        table = {}
        for ttype, palette in texture["palettes"]:
            table.setdefault(ttype, palette)
        if any(t not in table for t in types):
            return None
        if road_cell and 32 not in table:
            return None
        return [table[t] for t in types], (table[32] if road_cell else 0)

    def mask(key):
        out = 0
        for value, shift in ((8, 26), (4, 24), (2, 22), (1, 20)):
            if (key >> shift) & 3:
                out |= value
        return out

    for i in range(n):
        index = (start + i) % n
        texture = pal_shift[index]
        found = palettes(texture)
        if found is None:
            continue
        for rotation in (r0, (r0 + 1) % 4, r0 ^ 2, (r0 + 3) % 4):
            wanted = mask(keys[rotation])
            for road_index, road in enumerate(texture["roads"]):
                if road["code"] == wanted:
                    return {"texture": index, "road_map": road_index, "key": keys[rotation],
                            "palettes": found[0], "road_palette": found[1],
                            "rotation": rotation}
    fallback = {"texture": 0, "road_map": 0, "key": key0, "palettes": [0, 0, 0, 0],
                "road_palette": 0, "rotation": 0}
    if pal_shift:
        found = palettes(pal_shift[0])
        if found is not None:
            fallback["palettes"], fallback["road_palette"] = found
    return fallback


def sub_palettes(pal_shift, sel):
    if sel["texture"] >= len(pal_shift):
        return []
    texture = pal_shift[sel["texture"]]
    if sel["road_map"] >= len(texture["roads"]):
        return []
    slots = texture["roads"][sel["road_map"]]["slots"]
    out = []
    for rng, s in zip(texture["sub_palettes"], slots):
        if s < 4:
            palette = sel["palettes"][(sel["rotation"] + s) % 4]
        elif s == 4:
            palette = sel["road_palette"]
        else:
            palette = 0
        out.append((palette, rng))
    return out


# ---- scenery ------------------------------------------------------------------------------

def keeps_clear(sw, se, ne, nw, lx, ly):
    table = {
        (0, 0, 0, 0): lambda: True,
        (0, 0, 0, 1): lambda: sub(ly, lx) <= 19,
        (0, 0, 1, 0): lambda: add(lx, ly) <= 43,
        (0, 0, 1, 1): lambda: ly <= 19,
        (0, 1, 0, 0): lambda: sub(ly, lx) >= -19,
        (0, 1, 0, 1): lambda: abs(sub(add(lx, ly), 24.0)) >= 5,
        (0, 1, 1, 0): lambda: lx <= 19,
        (0, 1, 1, 1): lambda: lx <= 19 and ly <= 19,
        (1, 0, 0, 0): lambda: add(lx, ly) >= 5,
        (1, 0, 0, 1): lambda: lx >= 5,
        (1, 0, 1, 0): lambda: abs(sub(lx, ly)) >= 5,
        (1, 0, 1, 1): lambda: lx >= 5 and ly <= 19,
        (1, 1, 0, 0): lambda: ly >= 5,
        (1, 1, 0, 1): lambda: lx >= 5 and ly >= 5,
        (1, 1, 1, 0): lambda: lx <= 19 and ly >= 5,
        (1, 1, 1, 1): lambda: False,
    }
    return table[(sw, se, ne, nw)]()


def cell_coordinate(v):
    q = math.floor(f32(v / 24.0))
    if not (-2**31 <= q < 2**31):
        return 0
    return min(max(q, 0), 7)


def outside_cell_index(x, y):
    return 8 * cell_coordinate(x) + cell_coordinate(y) + 1


def terrain_poly(m, cell, x, y):
    if not 1 <= cell <= 64:
        return None
    c = cell - 1
    first = 2 * ((c // 8) * m.n + c % 8)
    for p in m.polygons[first:first + 2]:
        v = [m.vertices[k] for k in p["vertices"]]
        inside = True
        for a, b in ((v[0], v[2]), (v[2], v[1]), (v[1], v[0])):
            e = add(mul(sub(x, b[0]), sub(a[1], b[1])), mul(sub(y, b[1]), sub(b[0], a[0])))
            if not e <= 0:
                inside = False
                break
        if inside:
            return p
    return None


def fits(centre, r):
    return r <= centre[0] and r <= centre[1] and centre[0] < sub(192.0, r) and \
        centre[1] < sub(192.0, r)


def within_block(shape, frame):
    def sphere_fits(s):
        return fits(fr.localtoglobal(frame, s[0]), s[1])

    if shape["bounding_first"]:
        return sphere_fits(shape["bounding"])
    if shape["spheres"]:
        return all(sphere_fits(s) for s in shape["spheres"])
    if shape["has_bounding"]:
        return sphere_fits(shape["bounding"])
    o = frame[0]
    return 0 <= o[0] < 192 and 0 <= o[1] < 192


def scenery(terrain, m, region, bx, by, scenes, buildings, shapes):
    placed = []
    if m.n != 8 or region["scene_info"] is None:
        return placed
    for i in range(9):
        for j in range(9):
            w = terrain[i * 9 + j]
            t, s = wtype(w), w >> 11
            if t >= len(region["terrain_types"]):
                continue
            scene_types = region["terrain_types"][t]
            if s >= len(scene_types):
                continue
            desc = scene_types[s]
            if desc < 0 or desc >= len(region["scene_info"]):
                continue
            ids = region["scene_info"][desc]
            if not ids:
                continue
            X, Y = bx * 8 + i, by * 8 + j
            if len(ids) == 1:
                choice = 0
            else:
                h = Y * ((X * 0x2A7F2B89 + 0x6C1AC587) & M32) - X * 0x421BE3BD + 0x7F8CDA01
                choice = math.floor(f32(frac(h) * len(ids)))
                if not choice < len(ids):
                    continue
            scene = scenes.get(ids[choice])
            if scene is None:
                continue
            A = (X * 0xAEEE4011 * Y + 0x8F76D049) & M32
            B = (Y * 0x6C1AC587 - X * 0x421BE3BD) & M32

            def rand(c, k):
                return frac((c + k) * A + B)

            q = frac(X * ((Y * 0x9084269B - 0x421BE3BD) & M32) + Y * 0x6C1AC587 + 0xE8031203)
            for k, o in enumerate(scene):
                if not rand(23399, k) < o["freq"] or o["weenie"] != 0:
                    continue
                dx, dy = o["frame"][0][0], o["frame"][0][1]
                if o["displace_x"] > 0:
                    dx = add(dx, mul(rand(45773, k), o["displace_x"]))
                if o["displace_y"] > 0:
                    dy = add(dy, mul(rand(72719, k), o["displace_y"]))
                if q < 0.25:
                    ox, oy = dx, dy
                elif q < 0.5:
                    ox, oy = -dy, dx
                elif q < 0.75:
                    ox, oy = -dx, -dy
                else:
                    ox, oy = dy, -dx
                x, y = add(24.0 * i, ox), add(24.0 * j, oy)
                if not (0 <= x < 192 and 0 <= y < 192):
                    continue
                cx, cy = math.floor(f32(x / 24.0)), math.floor(f32(y / 24.0))
                lx, ly = sub(x, 24.0 * cx), sub(y, 24.0 * cy)
                road = [wroad(terrain[a * 9 + b]) != 0 for a, b in
                        ((cx, cy), (cx + 1, cy), (cx + 1, cy + 1), (cx, cy + 1))]
                if not keeps_clear(*[1 if r else 0 for r in road], lx, ly):
                    continue
                cell = outside_cell_index(x, y)
                if cell in buildings:
                    continue
                poly = terrain_poly(m, cell, x, y)
                if poly is None:
                    continue
                nx, ny, nz = poly["normal"]
                if not (o["min_slope"] <= nz <= o["max_slope"]) or not abs(nz) > f32(0.0002):
                    continue
                z = f32(-((x * nx + y * ny) + poly["d"]) / nz)
                frame = ((x, y, z), o["frame"][1])
                if o["align"] != 0:
                    hh = fr.sqrt(add(mul(nx, nx), mul(ny, ny)))
                    heading = 0.0
                    if not hh < f32(0.0002):
                        heading = fr.heading_single(fr.heading_of(div(-nx, hh), div(-ny, hh)))
                    frame = fr.set_heading(frame, heading)
                elif o["max_rot"] > 0:
                    frame = fr.set_heading(frame, mul(rand(63127, k), o["max_rot"]))
                shape = shapes.get(o["obj_id"])
                if shape is None or not within_block(shape, frame):
                    continue
                if o["min_scale"] == o["max_scale"]:
                    scale = o["max_scale"]
                elif o["min_scale"] <= 0:
                    continue  # the scale would be NaN or infinite: left out
                else:
                    scale = mul(o["min_scale"], powf(div(o["max_scale"], o["min_scale"]),
                                                     rand(32593, k)))
                    if not (math.isfinite(scale) and scale > 0):
                        continue
                placed.append((i * 9 + j, o["obj_id"], frame, scale,
                               (bx << 24) | (by << 16) | cell))
    return placed


# ---- the fixed inputs ---------------------------------------------------------------------

def height_table():
    return [f32(i * 2.0 + (i % 7) * 0.15) for i in range(256)]


def random_heights(rng, base, spread):
    """A random walk over the grid, so that the planes lean every way."""
    heights = []
    for i in range(9):
        for j in range(9):
            heights.append(min(255, max(0, base + rng.below(2 * spread + 1) - spread
                                        + 3 * i - 2 * j)))
    return heights


def random_words(rng, types, road_chance, scenes):
    words = []
    for _ in range(81):
        road = rng.below(3) + 1 if rng.below(100) < road_chance else 0
        words.append(word(road, types[rng.below(len(types))], rng.below(scenes)))
    return words


MERGES = [
    {   # corner maps of single corners and one of two (never matching), sides of adjacent
        # pairs and one diagonal (never matching), roads of one, two and three corners
        "corner": [(1, 0x05000101), (4, 0x05000102), (3, 0x05000103), (8, 0x05000104)],
        "side": [(12, 0x05000201), (5, 0x05000202), (6, 0x05000203)],
        "road": [(1, 0x05000301), (5, 0x05000302), (3, 0x05000303), (9, 0x05000304),
                 (6, 0x05000305)],
        "descs": [4, 9, 1, 32, 17],
    },
    {   # no side maps: two-corner overlays drop; the road has no description of its own
        "corner": [(2, 0x05000111), (2, 0x05000112)],
        "side": [],
        "road": [(3, 0x05000311)],
        "descs": [9, 4],
    },
    {   # no descriptions at all
        "corner": [(1, 0x05000121)],
        "side": [(3, 0x05000221)],
        "road": [(1, 0x05000321)],
        "descs": [],
    },
]

PLAN_TYPES = [1, 4, 9, 27]  # 27 has no description in any merge record

PAL_SHIFT = [
    {"tex": 0x05001001, "sub_palettes": [(0, 16), (16, 32), (48, 8)],
     "roads": [{"code": 0, "slots": [0, 1, 2]}, {"code": 8, "slots": [4, 3, 7]},
               {"code": 12, "slots": [1, 4]}],
     "palettes": [(1, 0x04000101), (4, 0x04000104), (9, 0x04000109), (32, 0x04000132)]},
    {"tex": 0x05001002, "sub_palettes": [(0, 64)],
     "roads": [{"code": 0, "slots": [2]}, {"code": 4, "slots": [4]}, {"code": 6, "slots": [0]},
               {"code": 1, "slots": [3]}],
     "palettes": [(1, 0x04000201), (4, 0x04000204), (27, 0x04000227), (32, 0x04000232),
                  (4, 0x04000299)]},
    {"tex": 0x05001003, "sub_palettes": [(8, 8), (24, 8)],
     "roads": [{"code": 15, "slots": [4, 4]}, {"code": 0, "slots": [0, 1]},
               {"code": 2, "slots": [1, 2]}, {"code": 3, "slots": [3, 0]}],
     "palettes": [(9, 0x04000309), (27, 0x04000327), (32, 0x04000332), (1, 0x04000301),
                  (4, 0x04000304)]},
]


def scenery_fixture():
    rng = Random(0x5CE7E)
    scene_ids = [0x120000A0 + k for k in range(6)]
    scenes = {}
    quarter = (f32(0.9238795), 0.0, 0.0, f32(0.38268343))
    for n, sid in enumerate(scene_ids):
        objects = []
        for k in range(3 + n % 3):
            obj = 0x02000F00 + rng.below(5)
            min_scale = f32(0.6 + rng.unit())
            equal = rng.below(4) == 0
            objects.append({
                "obj_id": obj,
                "frame": ((f32(rng.unit() * 12 - 2), f32(rng.unit() * 12 - 2), 0.0),
                          quarter if rng.below(3) == 0 else (1.0, 0.0, 0.0, 0.0)),
                "freq": f32(0.3 + 0.7 * rng.unit()),
                "displace_x": f32(rng.unit() * 14) if rng.below(4) else 0.0,
                "displace_y": f32(rng.unit() * 14) if rng.below(4) else 0.0,
                "min_scale": min_scale,
                "max_scale": min_scale if equal else f32(min_scale + rng.unit()),
                "max_rot": f32(360.0 * rng.unit()) if rng.below(3) else 0.0,
                "min_slope": 0.0 if rng.below(2) else f32(0.8 + 0.15 * rng.unit()),
                "max_slope": 1.0,
                "align": 1 if rng.below(5) == 0 else 0,
                "orient": 0,
                "weenie": 1 if rng.below(12) == 0 else 0,
            })
        scenes[sid] = objects
    # One object whose smallest scale is 0: the scale it would get is NaN or infinite.
    scenes[scene_ids[0]].append({
        "obj_id": 0x02000F01, "frame": ((4.0, 5.0, 0.0), (1.0, 0.0, 0.0, 0.0)),
        "freq": 1.0, "displace_x": 0.0, "displace_y": 0.0, "min_scale": 0.0,
        "max_scale": f32(1.5), "max_rot": 0.0, "min_slope": 0.0, "max_slope": 1.0, "align": 0,
        "orient": 0, "weenie": 0})
    scene_info = [[scene_ids[0]], [scene_ids[1], scene_ids[2], scene_ids[3]], [],
                  [scene_ids[4], scene_ids[5]], [0x120000FF]]  # the last scene is unknown
    terrain_types = []
    for t in range(24):
        terrain_types.append([rng.below(6) - 1 for _ in range(t % 5 + 1)])
    shapes = {
        0x02000F00: {"spheres": [((0.0, 0.0, 1.0), f32(1.5))], "bounding": ((0.0, 0.0, 0.0), 0.0),
                     "bounding_first": False, "has_bounding": False},
        0x02000F01: {"spheres": [], "bounding": ((0.5, 0.0, 2.0), f32(3.0)),
                     "bounding_first": False, "has_bounding": True},
        0x02000F02: {"spheres": [((1.0, 0.0, 0.0), f32(0.5)), ((-2.0, 1.0, 0.0), f32(0.75))],
                     "bounding": ((0.0, 0.0, 0.0), f32(9.0)), "bounding_first": True,
                     "has_bounding": True},
        0x02000F03: {"spheres": [], "bounding": ((0.0, 0.0, 0.0), 0.0),
                     "bounding_first": False, "has_bounding": False},
        # 0x02000F04 has no shape: never placed.
    }
    blocks = []
    for n, (bx, by) in enumerate(((0x12, 0x34), (0xA9, 0xB4), (0x00, 0x00), (0xFE, 0x7F))):
        terrain = random_words(rng, list(range(26)), 25, 4)
        heights = random_heights(rng, 60 + 30 * n, 3 + 2 * n)
        buildings = sorted({1 + rng.below(64) for _ in range(3)})
        blocks.append((bx, by, terrain, heights, buildings))
    region = {"terrain_types": terrain_types, "scene_info": scene_info}
    return region, scenes, shapes, blocks


# ---- writing ------------------------------------------------------------------------------

def hexs(values):
    return ", ".join("0x%08X" % bits(x) for x in values)


def ints(values, form="%d"):
    return ", ".join(form % v for v in values)


def frame_bits(frame):
    return hexs(tuple(frame[0]) + tuple(frame[1]))


STRUCTS = """\
// Float values are given by their bit patterns.
struct SplitCase { std::uint32_t x; std::uint32_t y; bool cut; };
struct RoadCase { std::uint8_t roads; std::uint32_t lx; std::uint32_t ly; bool keep; };
struct WaterCase { std::uint16_t terrain[81]; std::uint8_t cells[64]; std::uint8_t block; };
struct CodeTex { std::uint32_t code; std::uint32_t tex; };
struct MergeFixture {
  std::span<const CodeTex> corner; std::span<const CodeTex> side; std::span<const CodeTex> road;
  std::span<const std::uint32_t> descs;
};
struct Overlay { std::uint32_t has_terrain; std::uint32_t type; std::uint32_t tex; std::uint8_t rotation; };
struct PlanCase {
  int merge; std::uint32_t key; bool has_base; std::uint32_t base; std::uint8_t count;
  Overlay overlays[5];
};
struct PalRange { std::uint32_t first; std::uint32_t count; };
struct PalRoad { std::uint32_t code; std::span<const std::uint32_t> slots; };
struct PalPair { std::uint32_t type; std::uint32_t palette; };
struct PalTexture {
  std::uint32_t tex; std::span<const PalRange> sub_palettes; std::span<const PalRoad> roads;
  std::span<const PalPair> palettes;
};
struct SubPaletteRow { std::uint32_t palette; PalRange range; };
struct SelectCase {
  std::uint32_t keys[4]; std::uint32_t x; std::uint32_t y; std::uint64_t texture;
  std::uint64_t road_map; std::uint32_t key; std::uint32_t palettes[4];
  std::uint32_t road_palette; std::uint8_t rotation; std::span<const SubPaletteRow> sub_palettes;
};
struct MeshPolygon {
  std::uint32_t vertices[3]; std::uint32_t plane[4]; std::uint8_t corners[3]; std::uint8_t uniform;
};
struct MeshKey { std::uint32_t key; std::uint8_t rotation; };
struct MeshCase {
  std::uint8_t stride; std::uint32_t trans_dir; bool pal_shift; std::span<const std::uint32_t> z;
  std::span<const bool> split; std::span<const MeshPolygon> polygons;
  std::span<const MeshKey> keys; std::span<const std::uint8_t> cell_water;
  std::uint8_t block_water; std::uint32_t z_max; std::uint32_t z_min;
};
struct ObjectFixture {
  std::uint32_t obj_id; std::uint32_t frame[7]; std::uint32_t freq; std::uint32_t displace_x;
  std::uint32_t displace_y; std::uint32_t min_scale; std::uint32_t max_scale;
  std::uint32_t max_rot; std::uint32_t min_slope; std::uint32_t max_slope; std::int32_t align;
  std::int32_t orient; std::int32_t weenie;
};
struct SceneFixture { std::uint32_t id; std::span<const ObjectFixture> objects; };
struct SphereFixture { std::uint32_t centre[3]; std::uint32_t radius; };
struct ShapeFixture {
  std::uint32_t obj_id; std::span<const SphereFixture> spheres; SphereFixture bounding;
  bool bounding_first; bool has_bounding;
};
struct Placement {
  std::uint64_t corner; std::uint32_t obj_id; std::uint32_t frame[7]; std::uint32_t scale;
  std::uint32_t cell_id;
};
struct SceneryBlock {
  std::uint32_t bx; std::uint32_t by; std::uint16_t terrain[81]; std::uint8_t height[81];
  std::span<const std::uint16_t> buildings; std::span<const Placement> placed;
};
"""


def emit_split():
    rng = Random(0x5B117)
    cells = [(0, 0), (1, 0), (1, 1), (1352, 1440), (1353, 1441), (2039, 2039), (0, 2039)]
    cells += [(rng.below(2040), rng.below(2040)) for _ in range(48)]
    print("constexpr SplitCase kSplitCases[] = {")
    for x, y in cells:
        print("    {%d, %d, %s}," % (x, y, "true" if sw_to_ne_cut(x, y) else "false"))
    print("};")


def emit_roads():
    rng = Random(0x20AD)
    edges = [0.0, 4.99999, 5.0, 5.00001, 12.0, 18.99999, 19.0, 19.00001, 23.99999]
    points = [(f32(a), f32(b)) for a in edges for b in edges]
    points += [(f32(rng.unit() * 24), f32(rng.unit() * 24)) for _ in range(24)]
    print("constexpr RoadCase kRoadCases[] = {")
    for mask in range(16):
        sw, se, ne, nw = mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1
        for lx, ly in points:
            keep = keeps_clear(sw, se, ne, nw, lx, ly)
            print("    {%d, 0x%08X, 0x%08X, %s}," % (mask, bits(lx), bits(ly),
                                                    "true" if keep else "false"))
    print("};")


def emit_water():
    rng = Random(0x3A7E2)
    blocks = [[word(0, 16, 0)] * 81, [word(0, 16, 0)] + [word(0, 3, 0)] * 80,
              [word(0, 3, 0)] * 81]
    for n in range(10):
        wet_share = [5, 30, 60, 95][n % 4]
        blocks.append([word(rng.below(4), 16 + rng.below(5) if rng.below(100) < wet_share
                            else rng.below(16) if rng.below(2) else 21 + rng.below(11),
                            rng.below(32)) for _ in range(81)])
    print("constexpr WaterCase kWaterCases[] = {")
    for terrain in blocks:
        cells, block = water_kinds(terrain)
        print("    {{%s},\n     {%s}, %d}," % (ints(terrain, "0x%04X"), ints(cells), block))
    print("};")


def emit_plans():
    for n, merge in enumerate(MERGES):
        for name in ("corner", "side", "road"):
            rows = ", ".join("{%d, 0x%08X}" % e for e in merge[name])
            print("constexpr CodeTex kMerge%d%s[] = {%s};" % (n, name.capitalize(),
                                                             rows or "{0, 0}"))
        print("constexpr std::uint32_t kMerge%dDescs[] = {%s};" % (n, ints(merge["descs"]) or "0"))
    print("constexpr MergeFixture kMerges[] = {")
    for n, merge in enumerate(MERGES):
        parts = []
        for name in ("corner", "side", "road"):
            arr = "kMerge%d%s" % (n, name.capitalize())
            parts.append("std::span<const CodeTex>(%s, %d)" % (arr, len(merge[name])))
        parts.append("std::span<const std::uint32_t>(kMerge%dDescs, %d)" % (n, len(merge["descs"])))
        print("    {%s}," % ", ".join(parts))
    print("};")
    rng = Random(0x91A7)
    cases = []
    for n in range(len(MERGES)):
        index = 0
        for t0 in PLAN_TYPES:
            for t1 in PLAN_TYPES:
                for t2 in PLAN_TYPES:
                    for t3 in PLAN_TYPES:
                        roads = index % 16
                        index += 1
                        cases.append((n, [t0, t1, t2, t3], roads))
        for _ in range(6):
            types = [PLAN_TYPES[rng.below(4)] for _ in range(4)]
            for roads in range(16):
                cases.append((n, types, roads))
    print("constexpr PlanCase kPlanCases[] = {")
    for n, types, roads in cases:
        kind = 0x10000000 if rng.below(2) else 0x40000000
        key = kind | (types[0] << 15) | (types[1] << 10) | (types[2] << 5) | types[3]
        for corner, shift in enumerate((26, 24, 22, 20)):
            if roads & (1 << corner):
                key |= (1 + rng.below(3)) << shift
        base, overlays = ground_plan(MERGES[n], key)
        rows = ["{%d, %d, 0x%08X, %d}" % o for o in overlays]
        print("    {%d, 0x%08X, %s, %d, %d, {%s}}," % (
            n, key, "true" if base is not None else "false", base or 0, len(overlays),
            ", ".join(rows)))
    print("};")


def emit_select():
    for n, texture in enumerate(PAL_SHIFT):
        print("constexpr PalRange kPal%dRanges[] = {%s};" % (
            n, ", ".join("{%d, %d}" % r for r in texture["sub_palettes"])))
        for k, road in enumerate(texture["roads"]):
            print("constexpr std::uint32_t kPal%dRoad%dSlots[] = {%s};" % (n, k, ints(road["slots"])))
        print("constexpr PalRoad kPal%dRoads[] = {%s};" % (n, ", ".join(
            "{%d, kPal%dRoad%dSlots}" % (road["code"], n, k) for k, road in enumerate(texture["roads"]))))
        print("constexpr PalPair kPal%dPalettes[] = {%s};" % (n, ", ".join(
            "{%d, 0x%08X}" % p for p in texture["palettes"])))
    print("constexpr PalTexture kPalShift[] = {")
    for n, texture in enumerate(PAL_SHIFT):
        print("    {0x%08X, kPal%dRanges, kPal%dRoads, kPal%dPalettes}," % (texture["tex"], n, n, n))
    print("};")
    rng = Random(0x5E1EC7)
    types = [1, 4, 9, 27, 1, 4]
    rows = []
    for n in range(64):
        corners = [word(rng.below(3) if rng.below(100) < 35 else 0, types[rng.below(6)], 0)
                   for _ in range(4)]
        keys, _ = rotation_keys(corners, 0x10000000)
        x, y = rng.below(2040), rng.below(2040)
        textures = PAL_SHIFT if n % 9 else []
        sel = select(textures, keys, x, y)
        rows.append((keys, x, y, sel, sub_palettes(textures, sel), bool(textures)))
    for n, (_, _, _, _, subs, _) in enumerate(rows):
        print("constexpr SubPaletteRow kSelect%dSubs[] = {%s};" % (n, ", ".join(
            "{0x%08X, {%d, %d}}" % (p, r[0], r[1]) for p, r in subs) or "{0, {0, 0}}"))
    print("// The cases whose record has textures use kPalShift; the rest an empty record.")
    print("constexpr SelectCase kSelectCases[] = {")
    for n, (keys, x, y, sel, subs, _) in enumerate(rows):
        print("    {{%s}, %d, %d, %d, %d, 0x%08X, {%s}, 0x%08X, %d, {kSelect%dSubs, %d}}," % (
            ints(keys, "0x%08X"), x, y, sel["texture"], sel["road_map"], sel["key"],
            ints(sel["palettes"], "0x%08X"), sel["road_palette"], sel["rotation"], n, len(subs)))
    print("};")
    print("constexpr bool kSelectUsesTextures[] = {%s};" % ", ".join(
        "true" if r[5] else "false" for r in rows))


MESH_RECORD = 0xA9B4FFFF
MESH_CASES = [(1, 0, False), (2, 0, False), (4, 0, False), (8, 0, False), (3, 0, False),
              (2, 1, False), (2, 7, False), (4, 1, False), (4, 2, False), (4, 3, False),
              (4, 4, False), (4, 5, False), (4, 6, False), (4, 8, False), (1, 0, True),
              (2, 3, True)]


def mesh_fixture():
    rng = Random(0x3E54)
    terrain = random_words(rng, [1, 4, 9, 16, 17, 27, 1, 1, 4], 20, 8)
    for k in range(0, 30):  # a uniform corner of the block, for the uniform mark
        terrain[k] = word(0, 4, 0)
    heights = random_heights(rng, 90, 20)
    return terrain, heights


def emit_meshes():
    table = height_table()
    terrain, heights = mesh_fixture()
    print("constexpr std::uint32_t kMeshRecordId = 0x%08X;" % MESH_RECORD)
    print("constexpr std::uint32_t kMeshBlockX = 0x%02X;" % 0x7D)
    print("constexpr std::uint32_t kMeshBlockY = 0x%02X;" % 0x64)
    print("constexpr std::uint16_t kMeshTerrain[81] = {%s};" % ints(terrain, "0x%04X"))
    print("constexpr std::uint8_t kMeshHeights[81] = {%s};" % ints(heights))
    print("constexpr std::uint32_t kHeightTable[256] = {%s};" % hexs(table))
    for n, (stride, trans_dir, shifted) in enumerate(MESH_CASES):
        pal = PAL_SHIFT if shifted else None
        m = mesh_of(terrain, heights, MESH_RECORD, table, 0x7D, 0x64, stride, trans_dir, pal)
        print("constexpr std::uint32_t kMesh%dZ[] = {%s};" % (n, hexs(v[2] for v in m.vertices)))
        print("constexpr bool kMesh%dSplit[] = {%s};" % (n, ", ".join(
            "true" if s else "false" for s in m.split)))
        print("constexpr MeshPolygon kMesh%dPolygons[] = {" % n)
        for p in m.polygons:
            print("    {{%s}, {%s}, {%s}, %d}," % (ints(p["vertices"]),
                                                  hexs(tuple(p["normal"]) + (p["d"],)),
                                                  ints(p["corners"]), p["uniform"]))
        print("};")
        print("constexpr MeshKey kMesh%dKeys[] = {%s};" % (n, ", ".join(
            "{0x%08X, %d}" % k for k in m.keys)))
        print("constexpr std::uint8_t kMesh%dWater[] = {%s};" % (n, ints(m.cell_water) or "0"))
    print("constexpr MeshCase kMeshCases[] = {")
    for n, (stride, trans_dir, shifted) in enumerate(MESH_CASES):
        pal = PAL_SHIFT if shifted else None
        m = mesh_of(terrain, heights, MESH_RECORD, table, 0x7D, 0x64, stride, trans_dir, pal)
        print("    {%d, %d, %s, kMesh%dZ, kMesh%dSplit, kMesh%dPolygons, kMesh%dKeys,"
              " {kMesh%dWater, %d}, %d, 0x%08X, 0x%08X}," % (
                  stride, trans_dir, "true" if shifted else "false", n, n, n, n, n,
                  len(m.cell_water), m.block_water, bits(m.z_max), bits(m.z_min)))
    print("};")


def emit_scenery():
    table = height_table()
    region, scenes, shapes, blocks = scenery_fixture()
    for t, scene_types in enumerate(region["terrain_types"]):
        print("constexpr std::int32_t kSceneTypes%d[] = {%s};" % (t, ints(scene_types)))
    print("constexpr std::span<const std::int32_t> kTerrainTypes[] = {%s};" % ", ".join(
        "kSceneTypes%d" % t for t in range(len(region["terrain_types"]))))
    for n, ids in enumerate(region["scene_info"]):
        print("constexpr std::uint32_t kSceneDesc%d[] = {%s};" % (n, ints(ids, "0x%08X") or "0"))
    print("constexpr std::span<const std::uint32_t> kSceneDescs[] = {%s};" % ", ".join(
        "{kSceneDesc%d, %d}" % (n, len(ids)) for n, ids in enumerate(region["scene_info"])))
    for sid, objects in scenes.items():
        print("constexpr ObjectFixture kScene%08X[] = {" % sid)
        for o in objects:
            print("    {0x%08X, {%s}, %s, %d, %d, %d}," % (
                o["obj_id"], frame_bits(o["frame"]),
                hexs((o["freq"], o["displace_x"], o["displace_y"], o["min_scale"],
                      o["max_scale"], o["max_rot"], o["min_slope"], o["max_slope"])),
                o["align"], o["orient"], o["weenie"]))
        print("};")
    print("constexpr SceneFixture kScenes[] = {%s};" % ", ".join(
        "{0x%08X, kScene%08X}" % (sid, sid) for sid in scenes))
    for obj, shape in shapes.items():
        print("constexpr SphereFixture kShape%08X[] = {%s};" % (obj, ", ".join(
            "{{%s}, 0x%08X}" % (hexs(c), bits(r)) for c, r in shape["spheres"]) or "{{0, 0, 0}, 0}"))
    print("constexpr ShapeFixture kShapes[] = {")
    for obj, shape in shapes.items():
        c, r = shape["bounding"]
        print("    {0x%08X, {kShape%08X, %d}, {{%s}, 0x%08X}, %s, %s}," % (
            obj, obj, len(shape["spheres"]), hexs(c), bits(r),
            "true" if shape["bounding_first"] else "false",
            "true" if shape["has_bounding"] else "false"))
    print("};")
    for n, (bx, by, terrain, heights, buildings) in enumerate(blocks):
        m = mesh_of(terrain, heights, (bx << 24) | (by << 16) | 0xFFFF, table, bx, by, 1, 0)
        placed = scenery(terrain, m, region, bx, by, scenes, set(buildings), shapes)
        print("constexpr std::uint16_t kBlock%dBuildings[] = {%s};" % (n, ints(buildings)))
        print("constexpr Placement kBlock%dPlaced[] = {" % n)
        for corner, obj, frame, scale, cell in placed:
            print("    {%d, 0x%08X, {%s}, 0x%08X, 0x%08X}," % (corner, obj, frame_bits(frame),
                                                           bits(scale), cell))
        print("};")
    print("constexpr SceneryBlock kSceneryBlocks[] = {")
    for n, (bx, by, terrain, heights, buildings) in enumerate(blocks):
        print("    {0x%02X, 0x%02X,\n     {%s},\n     {%s},\n     kBlock%dBuildings, kBlock%dPlaced}," % (
            bx, by, ints(terrain, "0x%04X"), ints(heights), n, n))
    print("};")


def main():
    print("// Written by tools/terrain_reference.py; do not edit by hand.")
    print("// clang-format off")
    print(STRUCTS)
    emit_split()
    emit_roads()
    emit_water()
    emit_plans()
    emit_select()
    emit_meshes()
    emit_scenery()
    print("// clang-format on")


if __name__ == "__main__":
    if "--check" in sys.argv[1:]:
        committed = pathlib.Path(__file__).resolve().parent.parent / TARGET
        generated = io.StringIO()
        with contextlib.redirect_stdout(generated):
            main()
        if not committed.exists() or committed.read_text(encoding="utf-8") != generated.getvalue():
            sys.exit("terrain_reference: %s is not what the model gives" % TARGET)
    else:
        main()
