"""The four figures a viewer meets, beside the figures measured before on this kind of machine and their targets.

Each benchmark notes its figure with note(); `python3 bench/summary.py FILE` prints the table at the end of
scripts/run-bench.sh. A figure that misses its target says so."""

import json
import os
import sys

# name: (what, unit, target, whether higher is better, the earlier figures)
FIGURES = {
    "startup": ("key press on the prompt -> first letter on the screen, median", "ms", 150.0, False,
                "231 ms (ed2f5fa), 249-253 ms (77a8c90), 301 ms (b683e23), 300-333 ms (395f58b)"),
    "late_frames": ("frames later than 25 ms after start-up in a windowed show, worst run", "", 0.0, False,
                    "2 (77a8c90), 3, 10 and 14 (395f58b)"),
    "capture_1080p": ("capture at 1920x1080 against real time", "x", 2.0, True,
                      "2.00x and 2.18x (77a8c90), 1.70x, 1.77x and 1.94x (395f58b)"),
    "peak_memory": ("peak resident memory of a full run", "MB", 120.0, False,
                    "142.9 MB (2026-12-16), a bare SFML window with llvmpipe 93 MB"),
}


def note(name, value, detail=""):
    """Keeps a figure for the summary, when run-bench.sh asked for one, with the load it was measured under."""
    path = os.environ.get("VIMBRA_BENCH_SUMMARY")
    if not path:
        return
    with open(path, "a") as f:
        f.write(json.dumps({"name": name, "value": value, "detail": detail, "load": os.getloadavg()[0]}) + "\n")


def main(path):
    with open(path) as f:
        noted = {row["name"]: row for row in map(json.loads, f)}
    print("| figure | before | this run | load | target | |")
    print("|---|---|---|---|---|---|")
    for name, (what, unit, target, higher, before) in FIGURES.items():
        row = noted.get(name)
        if row is None:
            print("| %s | %s | not measured | | %s | |" % (what, before, target))
            continue
        value = row["value"]
        met = value >= target if higher else value <= target
        shown = {"x": "%.2fx", "MB": "%.1f MB", "ms": "%.0f ms"}.get(unit, "%.0f") % value
        print("| %s | %s | %s (%s) | %.1f | %s %g%s | %s |"
              % (what, before, shown.strip(), row["detail"], row["load"], ">=" if higher else "<=", target,
                 unit if unit in ("x", "") else " " + unit, "meets" if met else "**MISSES**"))


if __name__ == "__main__":
    main(sys.argv[1])
