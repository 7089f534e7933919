#!/usr/bin/env python3
"""One measured run of the peer: FreeCAD's Z-map simulator (PathSimulator), headless.

Run with FreeCADCmd; the arguments come through the environment, because FreeCADCmd takes
extra command-line words for files to open:

  BENCH_PEER_ARGS="--program raster --res 0.1" freecadcmd bench/peer_pathsim.py

The program is the one make_programs.py gives (the same move lines as ours, without the tool
change). What is timed, wall clock, FreeCAD start-up excluded:
  parse_s  G-code text -> Path commands
  begin_s  BeginSimulation (allocates the Z-map)
  tool_s   SetToolShape (profile of the tool solid, at the GUI's sampling step)
  loop_s   ApplyCommand over the moves        <- the simulation loop, compared with ours
  noop_s   as many ApplyCommand calls with a no-op command: binding overhead inside loop_s
The last line printed is "PEER_RESULT " followed by one JSON object.
"""
import argparse
import json
import math
import os
import shlex
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
FREECAD_LIB = "/usr/lib/freecad-python3/lib"
if FREECAD_LIB not in sys.path:
    sys.path.append(FREECAD_LIB)

import make_programs  # noqa: E402
import FreeCAD  # noqa: E402
import Part  # noqa: E402
import Path  # noqa: E402
import PathSimulator  # noqa: E402

Vector = FreeCAD.Vector


def tool_solid(kind, diameter, length, point_angle):
    """A solid of revolution about Z with its tip at the origin, as a tool bit's shape is."""
    r = diameter / 2.0
    if kind == "flat":
        return Part.makeCylinder(r, length)
    if kind == "ball":
        body = Part.makeCylinder(r, length - r, Vector(0, 0, r))
        return body.fuse(Part.makeSphere(r, Vector(0, 0, r))).removeSplitter()
    if kind == "drill":
        h = r / math.tan(math.radians(point_angle / 2.0))
        cone = Part.makeCone(0, r, h)
        body = Part.makeCylinder(r, length - h, Vector(0, 0, h))
        return cone.fuse(body).removeSplitter()
    raise ValueError(kind)


def vm_hwm_kb():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def main():
    env = os.environ.get("BENCH_PEER_ARGS")
    argv = shlex.split(env) if env is not None else sys.argv[1:]
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", choices=make_programs.NAMES, required=True)
    ap.add_argument("--res", type=float, required=True)
    a = ap.parse_args(argv)

    st = make_programs.STOCK
    t = make_programs.TOOLS[a.program]
    # The GUI's profile step: 0.05 * accuracy, accuracy = res / (1 % of the longest side).
    tool_res = 0.05 * (a.res / (0.01 * max(st["lx"], st["ly"])))
    r = dict(program=a.program, res=a.res, tool_res=tool_res)

    text = make_programs.peer_text(a.program)
    t0 = time.perf_counter()
    commands = Path.Path(text).Commands
    r["parse_s"] = time.perf_counter() - t0
    moves = [c for c in commands if c.Name in ("G0", "G1", "G2", "G3")]
    r["n_moves"] = len(moves)

    box = Part.makeBox(st["lx"], st["ly"], st["lz"], Vector(st["x0"], st["y0"], st["z0"]))
    sim = PathSimulator.PathSim()
    t0 = time.perf_counter()
    sim.BeginSimulation(box, a.res)
    r["begin_s"] = time.perf_counter() - t0
    solid = tool_solid(t["kind"], t["diameter"], t["length"], t.get("point_angle", 118.0))
    if not solid.isValid():
        raise RuntimeError("tool solid invalid")
    t0 = time.perf_counter()
    sim.SetToolShape(solid, tool_res)
    r["tool_s"] = time.perf_counter() - t0

    pos = FreeCAD.Placement(Vector(st["x0"], st["y0"], make_programs.SAFE_Z), FreeCAD.Rotation())
    apply = sim.ApplyCommand
    t0 = time.perf_counter()
    for c in moves:
        pos = apply(pos, c)
    r["loop_s"] = time.perf_counter() - t0
    r["end_pos"] = [pos.Base.x, pos.Base.y, pos.Base.z]

    noop = Path.Command("G90")
    p2 = FreeCAD.Placement(pos)
    t0 = time.perf_counter()
    for _ in range(len(moves)):
        p2 = apply(p2, noop)
    r["noop_s"] = time.perf_counter() - t0
    r["vm_hwm_kb"] = vm_hwm_kb()
    print("PEER_RESULT " + json.dumps(r, sort_keys=True))
    sys.stdout.flush()


try:
    main()
except SystemExit:
    raise
except BaseException:
    import traceback
    traceback.print_exc()
    sys.stdout.flush()
    sys.stderr.flush()
    # FreeCADCmd reports a script's exception but exits 0.
    os._exit(3)
