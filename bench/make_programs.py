#!/usr/bin/env python3
"""The three benchmark programs and their situation files, generated at bench time.

Every program works on the box stock [0,100] x [0,100] x [0,20] (top at Z20), in absolute
millimetres, plain G0/G1 lines, coordinates of the tool TIP:

  raster  ball end mill D6, zig-zag finishing along X, stepover 0.5, a point every 0.5 mm,
          Z = 15 + 3 sin(x/10) cos(y/15); 40 404 moves.
  pocket  flat end mill D10, 80 x 80 pocket 5 mm deep in 1 mm levels, 4 mm stepover, one
          contour pass per level; 231 moves.
  drill   drill D3 with a 118 degree point, 20 x 20 holes at a 4.5 mm pitch to Z10; 1 602 moves.

The move lines are byte for byte those the peer simulator is measured on (`peer_lines`); our
programs add "T1 M6" in front, and the situation file mounts the tool so that the programmed
point is the tip (LG_Prog = the ball radius; the drill's point length = R / tan 59 deg).

  python3 make_programs.py OUTDIR          # writes NAME.nc and NAME.dat for the three
  python3 make_programs.py --stats         # moves, path lengths and sha256 of the peer text
  import make_programs; make_programs.peer_text("raster")
"""
import hashlib
import math
import os
import sys

STOCK = dict(x0=0.0, y0=0.0, z0=0.0, lx=100.0, ly=100.0, lz=20.0)
SAFE_Z = 25.0
NAMES = ("raster", "pocket", "drill")

# kind, diameter, length (and the drill's point angle) of the tool of each program
TOOLS = {
    "raster": dict(kind="ball", diameter=6.0, length=30.0),
    "pocket": dict(kind="flat", diameter=10.0, length=30.0),
    "drill": dict(kind="drill", diameter=3.0, length=30.0, point_angle=118.0),
}


def _f(v):
    s = "%.4f" % v
    return "0.0000" if s == "-0.0000" else s


def _g(code, x=None, y=None, z=None):
    parts = [code]
    for axis, value in (("X", x), ("Y", y), ("Z", z)):
        if value is not None:
            parts.append(axis + _f(value))
    return " ".join(parts)


def raster_surface(x, y):
    return 15.0 + 3.0 * math.sin(x / 10.0) * math.cos(y / 15.0)


def gen_raster(step=0.5, stepover=0.5):
    lines = ["G90", "G21", _g("G0", z=SAFE_Z)]
    n_pts = int(round(STOCK["lx"] / step)) + 1
    n_pass = int(round(STOCK["ly"] / stepover)) + 1
    first = True
    for j in range(n_pass):
        y = STOCK["y0"] + j * stepover
        idx = range(n_pts) if j % 2 == 0 else range(n_pts - 1, -1, -1)
        for i in idx:
            x = STOCK["x0"] + i * step
            z = raster_surface(x, y)
            if first:
                lines.append(_g("G0", x=x, y=y))
                lines.append(_g("G1", z=z))
                first = False
            else:
                lines.append(_g("G1", x=x, y=y, z=z))
    lines.append(_g("G0", z=SAFE_Z))
    return lines


def gen_pocket(depth=5.0, stepdown=1.0, stepover=4.0, diameter=10.0):
    r = diameter / 2.0
    lo, hi = 10.0 + r, 90.0 - r
    top = STOCK["z0"] + STOCK["lz"]
    lines = ["G90", "G21", _g("G0", z=SAFE_Z)]
    ys = []
    y = lo
    while y < hi - 1e-9:
        ys.append(y)
        y += stepover
    ys.append(hi)
    for k in range(1, int(round(depth / stepdown)) + 1):
        z = top - k * stepdown
        lines.append(_g("G0", x=lo, y=lo))
        lines.append(_g("G0", z=top + 1.0))
        lines.append(_g("G1", z=z))
        for j, yy in enumerate(ys):
            if j > 0:
                lines.append(_g("G1", y=yy))
            lines.append(_g("G1", x=hi if j % 2 == 0 else lo))
        xend = hi if (len(ys) - 1) % 2 == 0 else lo
        if xend != lo:
            lines.append(_g("G1", x=lo))
        lines.append(_g("G1", y=lo))
        lines.append(_g("G1", x=hi))
        lines.append(_g("G1", y=hi))
        lines.append(_g("G1", x=lo))
        lines.append(_g("G0", z=SAFE_Z))
    return lines


def gen_drill(n=20, pitch=4.5, first=7.25, bottom=10.0, r_plane=21.0):
    lines = ["G90", "G21", _g("G0", z=SAFE_Z)]
    for j in range(n):
        y = first + j * pitch
        cols = range(n) if j % 2 == 0 else range(n - 1, -1, -1)
        for i in cols:
            x = first + i * pitch
            lines.append(_g("G0", x=x, y=y))
            lines.append(_g("G0", z=r_plane))
            lines.append(_g("G1", z=bottom))
            lines.append(_g("G0", z=r_plane))
    lines.append(_g("G0", z=SAFE_Z))
    return lines


GENERATORS = {"raster": gen_raster, "pocket": gen_pocket, "drill": gen_drill}


def peer_lines(name):
    return GENERATORS[name]()


def peer_text(name):
    return "\n".join(peer_lines(name)) + "\n"


def our_text(name):
    return "T1 M6\n" + peer_text(name)


def walk(lines, start=(0.0, 0.0, SAFE_Z)):
    """The moves of a program as ((x, y, z) start, (x, y, z) end, rapid), modal X/Y/Z."""
    x, y, z = start
    for ln in lines:
        w = ln.split()
        if not w or w[0] not in ("G0", "G1"):
            continue
        nx, ny, nz = x, y, z
        for t in w[1:]:
            if t[0] == "X":
                nx = float(t[1:])
            elif t[0] == "Y":
                ny = float(t[1:])
            elif t[0] == "Z":
                nz = float(t[1:])
        yield (x, y, z), (nx, ny, nz), w[0] == "G0"
        x, y, z = nx, ny, nz


def tool_radius(name):
    return TOOLS[name]["diameter"] / 2.0


def drill_point_length(name):
    t = TOOLS[name]
    return (t["diameter"] / 2.0) / math.tan(math.radians(t["point_angle"] / 2.0))


def footprint_nodes(name, increment):
    """Sum over the cutting moves of the nodes under the tool's swept X-Y footprint,
    (2 R L + pi R^2) / increment^2: the work no Z-map engine can avoid. The first move after
    the tool change only places the tool and is not counted."""
    r = tool_radius(name)
    area = 0.0
    for k, (s, e, _) in enumerate(walk(peer_lines(name))):
        if k == 0:
            continue
        length = math.hypot(e[0] - s[0], e[1] - s[1])
        area += 2.0 * r * length + math.pi * r * r
    return area / (increment * increment)


def situation_text(name):
    t = TOOLS[name]
    kind = {"ball": 1, "flat": 2, "drill": 5}[t["kind"]]
    r = t["diameter"] / 2.0
    lg_prog = r if t["kind"] == "ball" else 0.0
    corner = r if t["kind"] == "ball" else 0.0
    lg_cone = drill_point_length(name) if t["kind"] == "drill" else 0.0
    angle = t.get("point_angle", 0.0) / 2.0 if t["kind"] == "drill" else 0.0
    return "\n".join([
        "[BRUT]",
        "Increment=0.5",
        "Origine_Brut_X=%g" % STOCK["x0"],
        "Origine_Brut_Y=%g" % STOCK["y0"],
        "Origine_Brut_Z=%g" % STOCK["z0"],
        "Mapping_X=%g" % STOCK["lx"],
        "Mapping_Y=%g" % STOCK["ly"],
        "Mapping_Z=%g" % STOCK["lz"],
        "",
        "[LIB_OUTIL]",
        "Nom=Bench",
        "Nb_Outil=1",
        "",
        "[Outil1]",
        "Type=%d" % kind,
        "Nom=%s" % name,
        "Couleur=65280",
        "Diametre=%.10g" % t["diameter"],
        "DiametreCorp=%.10g" % t["diameter"],
        "RayonCoin=%.10g" % corner,
        "LG=%.10g" % t["length"],
        "LG_Coupe=%.10g" % t["length"],
        "LG_Prog=%.10g" % lg_prog,
        "AngleCone=%.10g" % angle,
        "DiametreBou=0",
        "LgCone=%.10g" % lg_cone,
        "",
        "[Porte_Outil1]",
        "NB_point=0",
        "Dec_Z=0",
        "",
    ])


def write_all(outdir):
    os.makedirs(outdir, exist_ok=True)
    for name in NAMES:
        for ext, text in ((".nc", our_text(name)), (".dat", situation_text(name))):
            path = os.path.join(outdir, name + ext)
            # Rewritten only when different, so that repeated bench runs keep the files' dates.
            old = None
            if os.path.exists(path):
                with open(path, encoding="ascii") as f:
                    old = f.read()
            if old != text:
                with open(path, "w", encoding="ascii") as f:
                    f.write(text)


def main(argv):
    if len(argv) == 2 and argv[1] == "--stats":
        for name in NAMES:
            lines = peer_lines(name)
            moves = list(walk(lines))
            g1 = sum(math.dist(s, e) for s, e, rapid in moves if not rapid)
            text = peer_text(name)
            print("%-7s moves=%6d G1=%8.1fmm sha256=%s" %
                  (name, len(moves), g1, hashlib.sha256(text.encode()).hexdigest()[:16]))
        return 0
    if len(argv) == 2 and not argv[1].startswith("-"):
        write_all(argv[1])
        return 0
    sys.stderr.write("usage: make_programs.py OUTDIR | --stats\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
