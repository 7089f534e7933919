"""Shared pieces of the whole-run benchmark and the comparison with the peer."""
import datetime
import json
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_programs  # noqa: E402

ROOT = os.path.dirname(HERE)


def programs_dir(build):
    """The generated programs live in the build tree, never in the sources."""
    d = os.path.join(build, "bench-programs")
    make_programs.write_all(d)
    return d


def sim_path(build):
    p = os.path.join(build, "tarvelo-sim")
    if not os.path.exists(p):
        sys.exit("no %s: build it first (make bench)" % p)
    return p


def run_measured(argv, env=None):
    """Runs argv to completion; returns (exit status, wall seconds, peak RSS kB, stdout, stderr)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        t0 = time.perf_counter()
        p = subprocess.Popen(argv, stdout=out, stderr=err, env=env)
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.perf_counter() - t0
        p.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return (p.returncode, wall, usage.ru_maxrss, out.read().decode("utf-8", "replace"),
                err.read().decode("utf-8", "replace"))


def run_ours(build, program, mode, increment, threads=1):
    """One run of tarvelo-sim on the given number of threads (None: its default, one per
    processor): calc (the run loop alone, from its report), wall (the whole process), rss_kb
    (its peak memory)."""
    d = programs_dir(build)
    with tempfile.TemporaryDirectory() as tmp:
        report = os.path.join(tmp, "r.json")
        argv = [sim_path(build), "--quiet", "--situation", os.path.join(d, program + ".dat"),
                "--mode", mode, "--increment", repr(increment)]
        if threads is not None:
            argv += ["--threads", str(threads)]
        argv += ["--report", report, os.path.join(d, program + ".nc")]
        status, wall, rss, _, err = run_measured(argv)
        if status != 0:
            raise RuntimeError("tarvelo-sim failed (%d): %s" % (status, err.strip()))
        with open(report, encoding="utf-8") as f:
            r = json.load(f)
    return dict(calc=r["calculationSeconds"], wall=wall, rss_kb=rss, moves=r["moves"],
                volume=r["removedVolume"])


def median(values):
    return statistics.median(values)


def machine_text():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    load = os.getloadavg()
    return "%s, %d CPUs, %s %s, load average %.2f %.2f %.2f at start" % (
        model, os.cpu_count() or 0, platform.system(), platform.release(), *load)


def now_text():
    return datetime.datetime.now().strftime("%Y-%m-%d %H:%M")


def git_revision():
    try:
        rev = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", "HEAD"],
                             capture_output=True, text=True, check=True).stdout.strip()
        dirty = subprocess.run(["git", "-C", ROOT, "status", "--porcelain", "--untracked-files=no"],
                               capture_output=True, text=True, check=True).stdout.strip()
        return rev + ("+changes" if dirty else "")
    except (OSError, subprocess.CalledProcessError):
        return "unknown"
