#!/usr/bin/env python3
"""Writes the expected bit patterns of core/primitives/tests/frame_bits.inc.

An independent model of the frame maths: every single-precision operation is done in
Python's double and rounded once to single (exact for +, -, *, / and sqrt, since a double
holds more than twice a single's digits), and the elementary functions are evaluated with
mpmath at 120 bits and rounded once to the wanted precision, which is what the client's
correctly rounded maths gives. The double sine, cosine and arc sine are the classic library's,
which may differ from the correctly rounded value by one unit in the last place; every use
here rounds them to single, and `robust` checks that a neighbouring double would round to the
same single, so the expected bits hold for either.

Run: python3 tools/frame_reference.py > core/primitives/tests/frame_bits.inc
or tools/frame_reference.py --check to compare the generated text with the committed file.
"""

import contextlib
import io
import math
import pathlib
import struct
import sys

import mpmath

mpmath.mp.prec = 120


def f32(x):
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def from_bits(b):
    return struct.unpack("<f", struct.pack("<I", b))[0]


def round_to(value, precision):
    with mpmath.workprec(precision):
        rounded = +value
    return float(rounded)


def cr32(fn, x):
    return f32(round_to(fn(mpmath.mpf(x)), 24))


def cr64(fn, *args):
    return round_to(fn(*[mpmath.mpf(a) for a in args]), 53)


# mpmath has no negative zero; sine and arc sine keep the sign of a zero argument.
def sinf(x):
    return x if x == 0 else cr32(mpmath.sin, x)


def cosf(x):
    return cr32(mpmath.cos, x)


def atan2(y, x):
    if x == 0 and y == 0:
        return 0.0 if math.copysign(1, x) > 0 else math.copysign(math.pi, y)
    return cr64(mpmath.atan2, y, x)


def sin(x):
    return x if x == 0 else cr64(mpmath.sin, x)


def cos(x):
    return cr64(mpmath.cos, x)


def asin(x):
    return x if x == 0 else cr64(mpmath.asin, x)


# Single-precision arithmetic helpers.
def add(a, b):
    return f32(a + b)


def sub(a, b):
    return f32(a - b)


def mul(a, b):
    return f32(a * b)


def div(a, b):
    if b == 0:
        return math.copysign(math.inf, a) * math.copysign(1, b) if a != 0 else math.nan
    return f32(a / b)


def sqrt(a):
    if math.isnan(a) or a < 0:
        return math.nan
    return f32(math.sqrt(a))


DEG = 57.29577951308232
RAD = 0.017453292519943295
TOL = from_bits(0x3A83126E)


def sumsq_forward(q):
    w, x, y, z = q
    return add(add(add(mul(w, w), mul(x, x)), mul(y, y)), mul(z, z))


def sumsq_backward(q):
    w, x, y, z = q
    return add(mul(z, z), add(mul(y, y), add(mul(w, w), mul(x, x))))


def normalised(q, forward):
    n = sqrt(sumsq_forward(q) if forward else sumsq_backward(q))
    k = div(1.0, n)
    return tuple(mul(c, k) for c in q)


def valid(origin, q):
    if any(math.isnan(c) for c in origin + q):
        return False
    return abs(sub(sumsq_forward(q), 1.0)) <= TOL


def store(frame, q, forward):
    origin, kept = frame
    new = normalised(q, forward)
    return (origin, new) if valid(origin, new) else (origin, kept)


def l2g(q):
    w, x, y, z = q
    x2, y2, z2 = add(x, x), add(y, y), add(z, z)
    return [
        sub(sub(1.0, mul(y, y2)), mul(z, z2)),
        add(mul(x, y2), mul(w, z2)),
        sub(mul(x, z2), mul(y2, w)),
        sub(mul(x, y2), mul(w, z2)),
        sub(sub(1.0, mul(x, x2)), mul(z, z2)),
        add(mul(y, z2), mul(x2, w)),
        add(mul(x, z2), mul(y2, w)),
        sub(mul(y, z2), mul(x2, w)),
        sub(sub(1.0, mul(x, x2)), mul(y, y2)),
    ]


def heading_of(vx, vy):
    return math.fmod(450.0 - atan2(vy, vx) * DEG, 360.0)


def heading_single(h):
    s = f32(h)
    return 0.0 if s == 360.0 else s


def euler(frame, a, b, c):
    A, B, C = mul(a, 0.5), mul(b, 0.5), mul(c, 0.5)
    ca, sa, cb, sb, cc, sc = cosf(A), sinf(A), cosf(B), sinf(B), cosf(C), sinf(C)
    q = (
        add(mul(mul(ca, cc), cb), mul(mul(sa, sc), sb)),
        sub(mul(mul(sa, cc), cb), mul(mul(ca, sc), sb)),
        add(mul(mul(sa, sc), cb), mul(mul(ca, cc), sb)),
        sub(mul(mul(ca, sc), cb), mul(mul(sa, cc), sb)),
    )
    return store(frame, q, False)


def get_heading(frame):
    w, x, y, z = frame[1]
    fx = sub(mul(x, add(y, y)), mul(w, add(z, z)))
    fy = sub(sub(1.0, mul(x, add(x, x))), mul(z, add(z, z)))
    return heading_single(heading_of(fx, fy))


def look_along(frame, vx, vy, vz):
    heading = heading_of(vx, vy)
    yaw = f32(heading * -RAD)
    pitch = robust(asin(vz), lambda p: f32(p * DEG * RAD))
    return euler(frame, pitch, 0.0, yaw)


def robust(value, to_single):
    """to_single(value), asserting that both neighbouring doubles give the same single."""
    result = to_single(value)
    if value == 0:  # sin(0) and asin(0) are exact in every library
        return result
    for neighbour in (math.nextafter(value, -math.inf), math.nextafter(value, math.inf)):
        assert bits(to_single(neighbour)) == bits(result), (value, result)
    return result


def set_heading(frame, h):
    w, x, y, z = frame[1]
    fz = add(mul(w, add(x, x)), mul(y, add(z, z)))
    r = h * RAD
    s, c = robust(sin(r), f32), robust(cos(r), f32)
    n = sqrt(add(add(mul(s, s), mul(c, c)), mul(fz, fz)))
    if n < f32(0.0002):
        return frame
    k = div(1.0, n)
    return look_along(frame, mul(k, s), mul(k, c), mul(fz, k))


def set_vector_heading(frame, v):
    vx, vy, vz = v
    n = sqrt(add(add(mul(vx, vx), mul(vy, vy)), mul(vz, vz)))
    if n < f32(0.0002):
        return frame
    k = div(1.0, n)
    return look_along(frame, mul(k, vx), mul(k, vy), mul(vz, k))


def get_vector_heading(frame):
    m = l2g(frame[1])
    return (m[3], m[4], m[5])


def localtoglobal(frame, p):
    m = l2g(frame[1])
    o = frame[0]
    return (
        add(o[0], add(add(mul(m[0], p[0]), mul(m[3], p[1])), mul(m[6], p[2]))),
        add(o[1], add(add(mul(m[1], p[0]), mul(m[4], p[1])), mul(m[7], p[2]))),
        add(add(add(mul(m[2], p[0]), mul(m[5], p[1])), mul(m[8], p[2])), o[2]),
    )


def globaltolocal(frame, p):
    m = l2g(frame[1])
    o = frame[0]
    d = (sub(p[0], o[0]), sub(p[1], o[1]), sub(p[2], o[2]))
    return (
        add(add(mul(m[0], d[0]), mul(m[1], d[1])), mul(m[2], d[2])),
        add(add(mul(m[3], d[0]), mul(m[4], d[1])), mul(m[5], d[2])),
        add(add(mul(m[6], d[0]), mul(m[7], d[1])), mul(m[8], d[2])),
    )


def grotate(frame, v):
    vx, vy, vz = v
    l2 = add(add(mul(vx, vx), mul(vy, vy)), mul(vz, vz))
    if l2 < mul(f32(0.0002), f32(0.0002)):
        return frame
    length = sqrt(l2)
    k = div(1.0, length)
    half = mul(length, 0.5)
    S, C = sinf(half), cosf(half)
    ax = mul(k, mul(vx, S))
    ay = mul(vy, mul(k, S))
    az = mul(vz, mul(k, S))
    w, x, y, z = frame[1]
    q = (
        sub(sub(sub(mul(C, w), mul(ax, x)), mul(ay, y)), mul(az, z)),
        sub(add(mul(C, x), add(mul(ax, w), mul(ay, z))), mul(az, y)),
        add(add(mul(ay, w), mul(az, x)), sub(mul(C, y), mul(ax, z))),
        add(mul(az, w), sub(add(mul(ax, y), mul(C, z)), mul(ay, x))),
    )
    return store(frame, q, True)


def rotate(frame, v):
    m = l2g(frame[1])
    g = (
        add(add(mul(m[0], v[0]), mul(m[3], v[1])), mul(m[6], v[2])),
        add(add(mul(m[1], v[0]), mul(m[4], v[1])), mul(m[7], v[2])),
        add(add(mul(m[2], v[0]), mul(m[5], v[1])), mul(m[8], v[2])),
    )
    return grotate(frame, g)


def combine(a, b):
    origin = localtoglobal(a, b[0])
    aw, ax, ay, az = a[1]
    bw, bx, by, bz = b[1]
    q = (
        sub(sub(sub(mul(aw, bw), mul(ax, bx)), mul(ay, by)), mul(az, bz)),
        sub(add(add(mul(ax, bw), mul(aw, bx)), mul(ay, bz)), mul(az, by)),
        sub(add(add(mul(ay, bw), mul(aw, by)), mul(az, bx)), mul(ax, bz)),
        sub(add(add(mul(az, bw), mul(aw, bz)), mul(ax, by)), mul(ay, bx)),
    )
    r = normalised(q, False)
    if not valid(origin, r):
        r = (1.0, 0.0, 0.0, 0.0)
    return (origin, r)


def distance(cell_a, oa, cell_b, ob):
    axb, ayb = float(cell_a >> 24), float((cell_a >> 16) & 0xFF)
    bxb, byb = float(cell_b >> 24), float((cell_b >> 16) & 0xFF)
    dx = sub(add(ob[0], mul(sub(bxb, axb), 192.0)), oa[0])
    dy = sub(add(ob[1], mul(sub(byb, ayb), 192.0)), oa[1])
    dz = sub(ob[2], oa[2])
    return sqrt(add(mul(dz, dz), add(mul(dx, dx), mul(dy, dy))))


def cylinder_distance(cell_a, oa, ra, ha, cell_b, ob, rb, hb):
    reach = sub(distance(cell_a, oa, cell_b, ob), add(ra, rb))
    if oa[2] > ob[2]:
        v = sub(oa[2], add(hb, ob[2]))
    else:
        v = sub(ob[2], add(ha, oa[2]))
    if not (v <= 0):
        return sqrt(add(mul(v, v), mul(reach, reach))) if reach > 0 else v
    return reach if reach > 0 else -sqrt(add(mul(v, v), mul(reach, reach)))


# ---- the fixed inputs -------------------------------------------------------------------

def q(*c):
    return tuple(f32(x) for x in c)


def v(*c):
    return tuple(f32(x) for x in c)


IDENTITY = ((0.0, 0.0, 0.0), (1.0, 0.0, 0.0, 0.0))

FRAMES = [
    IDENTITY,
    (v(10.0, 20.5, 0.0), q(0.70710677, 0.0, 0.0, -0.70710677)),
    (v(-3.25, 101.75, 12.0), q(0.9238795, 0.0, 0.0, 0.38268343)),
    (v(96.1, 7.3, -0.4), q(0.5, 0.5, 0.5, 0.5)),
    (v(150.0, 33.0, 60.0), q(0.8775826, 0.2397128, -0.3, 0.2682151)),
    (v(1.0e-3, -7.0e4, 3.0), q(-0.1, 0.7, 0.6, -0.37)),
]

QUATS = [
    q(2.0, 0.0, 0.0, 0.0),
    q(1.0, 1.0, 1.0, 1.0),
    q(0.3, -0.4, 0.5, 0.1),
    q(0.999, 0.01, 0.02, 0.03),
    q(1e-20, 1e-20, 0.0, 0.0),
    q(1e20, 0.0, 3e19, 0.0),
]

EULERS = [v(0.0, 0.0, 1.5707964), v(0.3, -0.7, 2.9), v(-3.1, 0.01, 0.5), v(10.0, 20.0, -30.0)]

HEADINGS = [0.0, 90.0, 45.5, 180.0, 271.25, 359.99, -30.0, 720.5]

DIRECTIONS = [v(1.0, 0.0, 0.0), v(0.3, -0.8, 0.5), v(-2.0, -2.0, 7.0), v(0.0, 0.0, 1.0),
              v(1e-3, 2e-4, -3e-3), v(-5.5, 1.25, 0.0)]

POINTS = [v(0.0, 0.0, 0.0), v(1.0, 2.0, 3.0), v(-50.5, 12.25, 0.125), v(191.9, 0.1, -20.0)]

ROTVECS = [v(0.0, 0.0, 1.5707964), v(0.1, 0.2, -0.3), v(3.0, -1.0, 0.5), v(0.0, 0.0002, 0.0)]


def hexs(values):
    return ", ".join("0x%08X" % bits(x) for x in values)


def frame_bits(frame):
    return hexs(frame[0] + frame[1])


STRUCTS = """\
// Each case gives bit patterns of the inputs and of what the operation must give for them.
struct FrameCase { std::uint32_t b[7]; };  // origin x, y, z, rotation w, x, y, z
struct L2gCase { std::uint32_t m[9]; };
struct SetRotateCase { int frame; std::uint32_t q[4]; std::uint32_t result[7]; };
struct EulerCase { int frame; std::uint32_t angles[3]; std::uint32_t result[7]; };
struct HeadingCase { int frame; std::uint32_t heading; std::uint32_t forward[3]; };
struct SetHeadingCase {
  int frame; std::uint32_t heading; std::uint32_t result[7]; std::uint32_t heading_after;
};
struct DirectionCase {
  int frame; std::uint32_t direction[3]; std::uint32_t heading; std::uint32_t result[7];
};
struct PointCase {
  int frame; std::uint32_t point[3]; std::uint32_t global[3]; std::uint32_t local[3];
};
struct RotateCase {
  int frame; std::uint32_t v[3]; std::uint32_t rotated[7]; std::uint32_t grotated[7];
};
struct CombineCase { int a; int b; std::uint32_t result[7]; };
struct DistanceCase {
  std::uint32_t cell_a; std::uint32_t origin_a[3]; std::uint32_t cell_b;
  std::uint32_t origin_b[3]; std::uint32_t distance; std::uint32_t cylinder;
};
"""


def main():
    print("// Written by tools/frame_reference.py; do not edit by hand.")
    print("// clang-format off")
    print(STRUCTS)
    print("constexpr FrameCase kFrames[] = {")
    for f in FRAMES:
        print("    {%s}," % frame_bits(f))
    print("};")

    print("constexpr L2gCase kL2g[] = {")
    for f in FRAMES:
        print("    {%s}," % hexs(l2g(f[1])))
    print("};")

    print("// set_rotate on each frame with each quaternion: frame, quaternion, result.")
    print("constexpr SetRotateCase kSetRotate[] = {")
    for i, f in enumerate(FRAMES):
        for j, qq in enumerate(QUATS):
            print("    {%d, {%s}, {%s}}," % (i, hexs(qq), frame_bits(store(f, qq, True))))
    print("};")

    print("constexpr EulerCase kEuler[] = {")
    for i, f in enumerate(FRAMES):
        for e in EULERS:
            print("    {%d, {%s}, {%s}}," % (i, hexs(e), frame_bits(euler(f, *e))))
    print("};")

    print("constexpr HeadingCase kHeadings[] = {")
    for i, f in enumerate(FRAMES):
        print("    {%d, %s, {%s}}," % (i, "0x%08X" % bits(get_heading(f)),
                                       hexs(get_vector_heading(f))))
    print("};")

    print("constexpr SetHeadingCase kSetHeading[] = {")
    for i, f in enumerate(FRAMES):
        for h in HEADINGS:
            r = set_heading(f, f32(h))
            print("    {%d, 0x%08X, {%s}, 0x%08X}," % (i, bits(f32(h)), frame_bits(r),
                                                     bits(get_heading(r))))
    print("};")

    print("constexpr DirectionCase kDirections[] = {")
    for i, f in enumerate(FRAMES):
        for d in DIRECTIONS:
            r = set_vector_heading(f, d)
            print("    {%d, {%s}, 0x%08X, {%s}}," % (i, hexs(d), bits(heading_single(
                heading_of(d[0], d[1]))), frame_bits(r)))
    print("};")

    print("constexpr PointCase kPoints[] = {")
    for i, f in enumerate(FRAMES):
        for p in POINTS:
            print("    {%d, {%s}, {%s}, {%s}}," % (i, hexs(p), hexs(localtoglobal(f, p)),
                                                 hexs(globaltolocal(f, p))))
    print("};")

    print("constexpr RotateCase kRotations[] = {")
    for i, f in enumerate(FRAMES):
        for rv in ROTVECS:
            print("    {%d, {%s}, {%s}, {%s}}," % (i, hexs(rv), frame_bits(rotate(f, rv)),
                                                 frame_bits(grotate(f, rv))))
    print("};")

    print("constexpr CombineCase kCombine[] = {")
    for i, a in enumerate(FRAMES):
        for j, b in enumerate(FRAMES):
            print("    {%d, %d, {%s}}," % (i, j, frame_bits(combine(a, b))))
    print("};")

    cells = [0x7F7F0001, 0x80800022, 0x00000100, 0xFFFF003F]
    origins = [v(10.0, 10.0, 0.0), v(191.5, 0.25, 35.0), v(-0.5, 100.0, -4.0)]
    print("// distance and cylinder_distance (radii 0.5 and 1.25, heights 1.8 and 3):")
    print("constexpr DistanceCase kDistances[] = {")
    for ca in cells:
        for oa in origins:
            for cb in cells[:2]:
                for ob in origins[1:]:
                    d = distance(ca, oa, cb, ob)
                    c = cylinder_distance(ca, oa, f32(0.5), f32(1.8), cb, ob, f32(1.25), 3.0)
                    print("    {0x%08X, {%s}, 0x%08X, {%s}, 0x%08X, 0x%08X}," % (
                        ca, hexs(oa), cb, hexs(ob), bits(d), bits(c)))
    print("};")
    print("// clang-format on")


# The terrain model imports the frame maths from here.
if __name__ == "__main__":
    if "--check" in sys.argv[1:]:
        committed = pathlib.Path(__file__).resolve().parent.parent / "core/primitives/tests/frame_bits.inc"
        generated = io.StringIO()
        with contextlib.redirect_stdout(generated):
            main()
        if not committed.exists() or committed.read_text(encoding="utf-8") != generated.getvalue():
            sys.exit("frame_reference: core/primitives/tests/frame_bits.inc is not what the model gives")
    else:
        main()
