"""Capture speed against real time at three sizes, with where the time goes: render, read-back, conversion, encoding.

Runs the built vimbra-capture on the whole show (--hold 0: 36.97 s of video) into an .mp4 at each size and reads
its closing line. The stages are wall time per frame in the thread that runs them: render and read-back in the
frame loop, conversion and encoding on the encoding thread at the same time, so they add up to more than the whole.
Needs a display (scripts/run-bench.sh starts one)."""

import os
import re
import subprocess
import sys
import tempfile

EXE = os.environ.get("VIMBRA_CAPTURE_EXE", "build/src/vimbra-capture")
SIZES = ["1280x720", "1920x1080", "3840x2160"]
SUMMARY = re.compile(r"(\d+) frames, ([\d.]+) s of video in ([\d.]+) s, ([\d.]+)x real time \(render ([\d.]+) s, "
                     r"read-back ([\d.]+) s, conversion ([\d.]+) s, encoding ([\d.]+) s\)")


def measure(size, folder):
    out = os.path.join(folder, "bench-%s.mp4" % size)
    run = subprocess.run([EXE, "--size", size, "--hold", "0", out], capture_output=True, text=True)
    match = SUMMARY.search(run.stderr)
    if run.returncode != 0 or not match:
        sys.exit("capture at %s failed: %s" % (size, run.stderr))
    frames, video, wall, speed, render, read_back, conversion, encoding = map(float, match.groups())
    megabytes = os.path.getsize(out) / 1e6
    os.remove(out)
    per_frame = lambda seconds: 1000.0 * seconds / frames
    return [size, "%.2fx" % speed, "%.1f" % wall, "%.2f" % per_frame(render), "%.2f" % per_frame(read_back),
            "%.2f" % per_frame(conversion), "%.2f" % per_frame(encoding), "%.1f" % megabytes]


def main():
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        for size in SIZES:
            rows.append(measure(size, folder))
            print("  measured %s" % size, file=sys.stderr)
    print("| size | speed against real time | wall s | render ms/frame | read-back | conversion | encoding | file MB |")
    print("|---|---|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
