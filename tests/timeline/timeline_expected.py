#!/usr/bin/env python3
"""Expected timeline states, worked out afresh from the choreography's formulas.

Writes timeline_expected.inc, the table that timeline_test.cpp includes:
one row per moment, the moment's full expected TimelineState. There is a
moment inside every phase (at six tenths of its length, where every curve
of the choreography is well away from its ends, and where a changed
exponent, slope or height shows), four in phase 9 (one in each piece of
its keyframed curves) and two in the endless orbit. The phases that use
model3's height h are evaluated with two heights.

How the values are computed: this script does not read or run the
program's code. It replays the phases below, written out from the
choreography table, in order on one running time T, with the time
arithmetic the program is built on: t = (float) timeMs * 0.001, each
phase's length subtracted from T in 32-bit floats, and the weight
u = clamp(T * (1 / L)) in 32-bit floats. The effects themselves are
evaluated in double precision, so the table differs from the program's
32-bit arithmetic by rounding only; timeline_test.cpp compares with a
tolerance far below what any change to a formula gives.

    python3 timeline_expected.py            rewrite timeline_expected.inc
    python3 timeline_expected.py --check F  exit 1 unless F is what it would write
"""

import math
import struct
import sys
from pathlib import Path


def f32(x):
    """x rounded to the nearest 32-bit float."""
    return struct.unpack("f", struct.pack("f", x))[0]


def clamp(x):
    return 0.0 if x < 0 else (1.0 if x > 1 else x)


def ss(x):
    return x * x * (3 - 2 * x)


def ss2(x):
    return ss(ss(x))


def key_segment(x, a, b):
    """Straight line from key a to key b, (time, value); 0 outside [a.time, b.time)."""
    if a[0] <= x < b[0]:
        return a[1] + (x - a[0]) / (b[0] - a[0]) * (b[1] - a[1])
    return 0.0


IDENTITY = [1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0]


def start_state(t):
    return {
        "eye": [0.0, 0.0, 0.0],
        "target": [0.0, 0.0, 0.0],
        "model1Pos": [0.0, 0.0, 0.0],
        "model1Turn": list(IDENTITY),
        "model3Pos": [0.0, 0.0, 0.0],
        "model3Turn": list(IDENTITY),
        "model3Follows": False,
        "model5Pos": [0.0, 0.0, 0.0],
        "model5Turn": list(IDENTITY),
        "model5Follows": False,
        "greyAlpha": 0.0,
        "logoAlpha": 0.0,
        "logoTitledAlpha": 0.0,
        "showOverlay": t < f32(5.3),
        "showSky": False,
        "showBoard": False,
        "showModel1": False,
        "showModel3": False,
        "showModel5": False,
        "skySpin": False,
        "phaseTime": t,
        "captionTable": 0,
    }


def turn_about_y(m, a):
    """Column 0 and column 2 of m mixed by the angle a; the rest stays."""
    c, s = math.cos(a), math.sin(a)
    for r in range(3):
        c0, c2 = m[r], m[8 + r]
        m[r] = c * c0 + s * c2
        m[8 + r] = c * c2 - s * c0


def orbit_eye(st, a):
    c, s = math.cos(a), math.sin(a)
    x, z = st["eye"][0], st["eye"][2]
    st["eye"][0] = c * x + s * z
    st["eye"][2] = c * z - s * x


def f1(T):
    """model1's height in phase 9."""
    y = 0.0
    if T < 0.2:
        y += 60 * T - 16
    y += key_segment(T, (0.2, -4), (0.4, 8))
    y += key_segment(T, (0.4, 8), (0.6, -4))
    if 0.6 <= T < 1:
        y += 25 * (T - 0.6) - 4
    if T >= 1:
        y += 6
    return y


def f3(T):
    """model3's height in phase 9; the hop is the cubic from key (0.2, -4) to
    key (0.6, -4) that leaves with the first piece's speed, 60."""
    y = 0.0
    if T < 0.2:
        y += T / 0.2 * 12 - 16
    if 0.2 <= T < 0.6:
        l = (T - 0.2) / 0.4
        ya = yb = -4.0
        y += ya + (ya - yb) * (2 * l - 3) * l * l + 60 * 0.4 * l * (1 - l)
    if 0.6 <= T < 1:
        y += -4 + (T - 0.6) / 0.4 * 10
    if T >= 1:
        y += 6
    return y


# The phases: (start in seconds, length L, effect(state, T, u, h)). The
# starts are only for choosing moments; the replay uses the lengths.
def p0(st, T, u, h):
    st["greyAlpha"] = u


def p1(st, T, u, h):
    st["logoAlpha"] = u ** 2


def p2(st, T, u, h):
    st["logoTitledAlpha"] = u ** 2


def p3(st, T, u, h):
    st["greyAlpha"] = 0.0
    st["logoAlpha"] = 0.0
    st["logoTitledAlpha"] = (1 - u) ** 2
    st["eye"] = [8.0, -8.0, 0.0]
    st["showModel1"] = st["showSky"] = True


def p4(st, T, u, h):
    st["eye"] = [8 - 7.2 * u, 4 * u - 8, 0.0]


def p5(st, T, u, h):
    st["model1Turn"] = list(IDENTITY)
    turn_about_y(st["model1Turn"], math.pi / 2 * ss2(u))


def p6(st, T, u, h):
    turn_about_y(st["model1Turn"], -math.pi / 2 * ss2(u))


def p7(st, T, u, h):
    st["eye"] = [0.8 + 15.2 * u, 4 * u - 4, 16 * u]


def p8(st, T, u, h):
    st["model1Pos"] = [0.0, -16 * u, 0.0]


def p9(st, T, u, h):
    st["showModel3"] = True
    st["model1Pos"][1] = f1(T)
    st["model3Pos"][1] = f3(T)


def p10(st, T, u, h):
    st["model3Follows"] = True
    turn_about_y(st["model1Turn"], -math.pi * ss2(u))


def p11(st, T, u, h):
    turn_about_y(st["model1Turn"], -math.pi * ss2(u))


def p12(st, T, u, h):
    st["model1Pos"][2] = 4 * (1 - (1 - u) ** 4) ** 2


def p13(st, T, u, h):
    st["model1Pos"][2] += 4 * (1 - (1 - u) ** 4) ** 2


def p14(st, T, u, h):
    q = (1 - u) ** 2
    st["model1Pos"][2] += 64 * q - 64
    st["target"][2] = (64 * q - 64) / 4


def p15(st, T, u, h):
    st["eye"] = [12.0, 0.0, 12 - 16 * u]
    st["target"] = [0.0, 0.0, 0.0]
    st["model1Pos"] = [0.0, 0.0, 0.0]
    st["skySpin"] = True


def p16(st, T, u, h):
    st["eye"] = [2.0, 20.0, 8 - 16 * ss2(u)]
    st["target"] = [0.0, 0.0, 0.0]
    st["model1Pos"] = [0.0, 0.0, 0.0]


def p17(st, T, u, h):
    s = ss(u)
    st["eye"] = [2 + 6 * s, 20 - 16 * s, -8 + s]


def p18(st, T, u, h):
    pass


def p19(st, T, u, h):
    st["showModel1"] = st["showModel3"] = st["skySpin"] = False
    st["showBoard"] = True
    e = [2 + 10 * u, 2 + 10 * u, 80 - 68 * u]
    st["eye"] = e
    st["target"] = [(e[0] - 1) * (1 - u ** 8), (e[1] - 10) * (1 - u ** 8), (e[2] - 1) * (1 - u ** 8)]


def p20(st, T, u, h):
    orbit_eye(st, math.pi / 4 * (1 - (1 - u) ** 2))


def p21(st, T, u, h):
    orbit_eye(st, math.pi / 4 * ss(u))


def p22(st, T, u, h):
    s = ss(u)
    st["eye"] = [v * (1 + s / 4) for v in st["eye"]]
    orbit_eye(st, math.pi / 4 * s)
    st["target"] = [0.0, 2 * s, 0.0]


def p23(st, T, u, h):
    st["showModel1"] = st["showModel3"] = True
    st["model1Pos"] = [0.0, 8.0, 64 * (1 - u) ** 2]


def p24(st, T, u, h):
    turn_about_y(st["model1Turn"], math.pi / 2 * ss2(u))


def model3_holds_model1s_pose(st):
    st["model3Pos"] = list(st["model1Pos"])
    st["model3Turn"] = list(st["model1Turn"])
    st["model3Follows"] = False


def p25(st, T, u, h):
    st["model1Pos"][1] = 8 + (h - 8) * u ** 2
    if T >= f32(0.3):
        model3_holds_model1s_pose(st)


def p26(st, T, u, h):
    st["model1Pos"][1] = h + u * (12 - h)


def p27(st, T, u, h):
    st["model1Pos"][1] = 12 + (h - 12) * u ** 2
    if T >= f32(0.3):
        st["model3Follows"] = True


def p28(st, T, u, h):
    st["model1Pos"][1] = h + u ** 2 * (0.75 * h - h)
    if T >= f32(0.2):
        model3_holds_model1s_pose(st)


def p29(st, T, u, h):
    st["model1Pos"][1] = 0.75 * h + u ** 2 * (8 - 0.75 * h)


def p30(st, T, u, h):
    st["model1Pos"] = [64 * u ** 4, 8.0, 0.0]


def p31(st, T, u, h):
    st["showBoard"] = st["showModel3"] = False
    st["skySpin"] = True
    st["eye"] = [2.0, 20.0, 16 * ss2(u) - 8]
    st["target"] = [0.0, 0.0, 0.0]
    st["model1Pos"] = [0.0, 0.0, 0.0]


def p32(st, T, u, h):
    p = u ** 2
    st["showModel1"] = st["skySpin"] = False
    st["showModel5"] = True
    st["eye"] = [0.0, 11 * p - 3, 5 * p + 3]
    st["target"] = [0.0, st["eye"][1] + 0.2 - 1.2 * p, st["eye"][2] - 1]


def p33(st, T, u, h):
    st["showModel1"] = True
    st["model1Turn"] = list(IDENTITY)
    st["model1Pos"] = [0.0, 6 - 6 * u ** 4, 0.0]
    if T >= 1:
        st["model5Follows"] = True


def p34(st, T, u, h):
    st["model1Pos"][1] = 8 * u ** 2


def p35(st, T, u, h):
    st["eye"] = [2.0, 20.0, 8 - 8 * ss(u)]
    st["target"] = [0.0, 0.0, 0.0]
    st["model1Pos"] = [0.0, 0.0, 0.0]
    st["skySpin"] = True


def p36(st, T, u, h):
    q = 1 - (1 - u) ** 4
    st["showBoard"] = st["showModel3"] = True
    st["skySpin"] = False
    st["eye"] = [2.5 + 12.5 * u, 2.5 + 12.5 * u, 100 - 85 * u]
    st["target"] = [0.0, 0.0, 0.0]
    st["model1Pos"] = [0.0, 16 + (h - 16) * q ** 16, 64 - 64 * q]
    if T >= 1:
        st["model5Pos"] = list(st["model1Pos"])
        st["model5Turn"] = list(IDENTITY)
        st["model5Follows"] = False


def p37(st, T, u, h):
    st["eye"] = [v * (1 + u / 4) for v in st["eye"]]
    orbit_eye(st, 4 * math.pi * u ** 1.5)
    st["model1Pos"][1] = h + u ** 2 * (1000 - h)
    st["captionTable"] = 1


def p38(st, T, u, h):
    orbit_eye(st, 2 * math.pi / 7 * T)
    st["captionTable"] = 2


PHASES = [
    (0.0, 1.3, p0), (1.3, 1.2, p1), (2.5, 1.5, p2), (4.0, 1.3, p3), (5.3, 0.4, p4),
    (5.7, 0.25, p5), (5.95, 0.25, p6), (6.2, 0.4, p7), (6.6, 0.3, p8), (6.9, 1.0, p9),
    (7.9, 0.5, p10), (8.4, 0.5, p11), (8.9, 0.7, p12), (9.6, 0.7, p13), (10.3, 1.0, p14),
    (11.3, 1.5, p15), (12.8, 1.8, p16), (14.6, 0.3, p17), (14.9, 0.4, p18), (15.3, 2.5, p19),
    (17.8, 0.8, p20), (18.6, 0.8, p21), (19.4, 0.6, p22), (20.0, 0.8, p23), (20.8, 0.6, p24),
    (21.4, 0.3, p25), (21.7, 0.5, p26), (22.2, 0.3, p27), (22.5, 0.2, p28), (22.7, 0.3, p29),
    (23.0, 0.8, p30), (23.8, 1.4, p31), (25.2, 3.4, p32), (28.6, 1.0, p33), (29.6, 1.0, p34),
    (30.6, 1.9, p35), (32.5, 1.0, p36), (33.5, 17.4, p37), (50.9, None, p38),
]
assert len(PHASES) == 39
for (a, la, _), (b, _, _) in zip(PHASES, PHASES[1:]):
    assert abs(a + la - b) < 1e-9, (a, la, b)

USES_H = {25, 26, 27, 28, 29, 36, 37}


def evaluate(time_ms, h):
    """The state at time_ms, and the phase the moment falls in."""
    t = f32(f32(time_ms) * f32(0.001))
    st = start_state(t)
    T = t
    current = -1
    for i, (_, length, effect) in enumerate(PHASES):
        if i > 0:
            T = f32(T - f32(PHASES[i - 1][1]))
        if T < 0:
            break
        u = 0.0 if length is None else clamp(f32(T * f32(1 / f32(length))))
        effect(st, T, u, h)
        current = i
    st["phaseTime"] = T
    return current, st


def moments():
    """(phase, timeMs, h) for every row of the table."""
    rows = []
    for i, (start, length, _) in enumerate(PHASES):
        if i == 9:
            times = [round(1000 * (start + T)) for T in (0.1, 0.3, 0.5, 0.8)]
        elif length is None:
            times = [round(1000 * (start + T)) for T in (1.1, 9.1)]
        else:
            times = [round(1000 * (start + 0.6 * length))]
        for ms in times:
            for h in (2.0, 5.0) if i in USES_H else (2.0,):
                rows.append((i, ms, h))
    return rows


def literal(x):
    if isinstance(x, bool):
        return "true" if x else "false"
    if isinstance(x, int):
        return str(x)
    v = float(x)
    if v == 0:
        v = 0.0  # no negative zeros in the table
    text = f"{v:.9g}"
    if "e" not in text and "." not in text:
        text += ".0"
    return text + "f"


# In the order TimelineState declares them, which designated initialisers need.
FIELDS = list(start_state(0.0).keys())


def row_text(phase, ms, h, st):
    defaults = start_state(0.0)
    defaults["showOverlay"] = False  # the struct's own default; the evaluation sets it
    defaults["phaseTime"] = 0.0
    parts = []
    for name in FIELDS:
        value = st[name]
        # Positions always: the compiler wants every member of class type named.
        if value == defaults[name] and not name.endswith(("Pos", "eye", "target")):
            continue
        if isinstance(value, list):
            parts.append(f".{name} = {{{', '.join(literal(v) for v in value)}}}")
        else:
            parts.append(f".{name} = {literal(value)}")
    return f"    {{{phase}, {ms}, {literal(h)}, {{{', '.join(parts)}}}}},\n"


def table_text():
    out = [
        "// Written by timeline_expected.py from the choreography's formulas; do not\n",
        "// edit by hand. One row per moment: phase, timeMs, model3's height h, and\n",
        "// the expected state (fields left out keep the struct's start values).\n",
        "// clang-format off\n",
    ]
    for phase, ms, h in moments():
        current, st = evaluate(ms, h)
        assert current == phase, (phase, ms, current)
        out.append(row_text(phase, ms, h, st))
    out.append("// clang-format on\n")
    return "".join(out)


def main(argv):
    here = Path(__file__).resolve().parent
    if len(argv) == 3 and argv[1] == "--check":
        if Path(argv[2]).read_text() != table_text():
            print(f"{argv[2]} is not what {Path(__file__).name} writes: run it and commit the table")
            return 1
        return 0
    if len(argv) != 1:
        print(__doc__)
        return 2
    (here / "timeline_expected.inc").write_text(table_text())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
