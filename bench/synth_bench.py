"""The music's synthesiser (src/synth/) as the page will run it: the size of its wasm module alone (the C face
exported, -sENVIRONMENT=worker), raw and gzipped, and its speed in multiples of real time rendering and mastering
both tracks under Node, at -O3 (Release) and -Os (MinSizeRel); beside them the same checker built natively. The
checker is the one web.synth runs (tests/web_release/synth/); every run must also give every sample exactly.

    python3 bench/synth_bench.py      # VIMBRA_ROUNDS=n for other than three runs per build; JOBS for the builds
"""

import gzip
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
PROJECT = os.path.join(SOURCE, "tests", "web_release", "synth")
ASSETS = os.path.join(SOURCE, "assets")
TRACKS = ("jingle", "soundtrack")
ROUNDS = int(os.environ.get("VIMBRA_ROUNDS", "3"))
JOBS = os.environ.get("JOBS", "6")
TIMING = re.compile(r"^(\w+): engine made in ([\d.]+) s, (\d+) frames in ([\d.]+) s, ([\d.]+)x real time$", re.M)


def run(*command, **kwargs):
    kwargs.setdefault("text", True)
    made = subprocess.run(command, capture_output=True, **kwargs)
    if made.returncode != 0:
        sys.exit(" ".join(command) + " failed:\n" + str(made.stdout[-2000:]) + str(made.stderr[-2000:]))
    return made


def build(folder, build_type, prefix=None):
    # emcc's own JavaScript tools look for their modules in Debian's folder.
    env = dict(os.environ, NODE_PATH="/usr/share/nodejs")
    configure = ["cmake", "-S", PROJECT, "-B", folder, "-DCMAKE_BUILD_TYPE=" + build_type]
    if prefix:
        configure = ["emcmake"] + configure + ["-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_FIND_ROOT_PATH=" + prefix]
    run(*configure, env=env)
    run("cmake", "--build", folder, "-j" + JOBS, env=env)


def speeds(command, references, env=None):
    """Per track: the median speed over the rounds, and the first engine's set-up time; each run exact."""
    seen = {t: [] for t in TRACKS}
    made_in = []
    for _ in range(ROUNDS):
        out = run(*command, ASSETS, references, *TRACKS, env=env)
        for track in TRACKS:
            if not re.search(r"^%s (\d+) frames of \1, 0 differ$" % track, out.stdout, re.M):
                sys.exit("%s: not every sample exact:\n%s" % (track, out.stdout))
        timings = TIMING.findall(out.stderr)
        for name, _, _, _, speed in timings:
            seen[name].append(float(speed))
        made_in.append(float(timings[0][1]))
    return {t: statistics.median(v) for t, v in seen.items()}, statistics.median(made_in)


def main():
    load = open("/proc/loadavg").read().split()[:3]
    print("cores: %d, load average: %s" % (os.cpu_count(), " ".join(load)), flush=True)
    made = run(os.path.join(SOURCE, "scripts", "web-deps.sh"))
    prefix = made.stdout.strip().splitlines()[-1]
    env = dict(os.environ, NODE_PATH="/usr/share/nodejs")
    rows = []
    with tempfile.TemporaryDirectory() as work:
        # The tracks as the desktop decodes them, which every run must give exactly.
        for track in TRACKS:
            with open(os.path.join(work, track + ".pcm"), "wb") as f:
                f.write(run("ffmpeg", "-v", "error", "-i", os.path.join(ASSETS, track + ".flac"), "-f", "s16le",
                            "-ac", "2", "-ar", "44100", "-", text=False).stdout)
        for build_type, flag in (("Release", "-O3"), ("MinSizeRel", "-Os")):
            folder = os.path.join(work, build_type)
            build(folder, build_type, prefix)
            with open(os.path.join(folder, "synth_module.wasm"), "rb") as f:
                wasm = f.read()
            with open(os.path.join(folder, "synth_module.js"), "rb") as f:
                glue = f.read()
            per_track, first = speeds(["node", "--no-experimental-fetch", os.path.join(folder, "synth_check.js")],
                                      work, env)
            rows.append(("wasm %s in Node" % flag, len(wasm), len(gzip.compress(wasm, 9)), len(glue),
                         len(gzip.compress(glue, 9)), per_track, first))
        folder = os.path.join(work, "native")
        build(folder, "Release")
        per_track, first = speeds([os.path.join(folder, "synth_check")], work)
        rows.append(("native -O3", None, None, None, None, per_track, first))
    print("| build | wasm bytes (gzipped) | glue bytes (gzipped) | jingle | soundtrack | first engine |")
    print("|---|---|---|---|---|---|")
    for name, wasm, wasm_gz, glue, glue_gz, per_track, first in rows:
        sizes = ("%d (%d)" % (wasm, wasm_gz), "%d (%d)" % (glue, glue_gz)) if wasm else ("-", "-")
        print("| %s | %s | %s | %.2fx | %.2fx | %.0f ms |" % (name, *sizes, per_track["jingle"],
                                                            per_track["soundtrack"], first * 1000))
    print("(speeds: medians of %d runs, multiples of real time, rendering and mastering; every run exact)" % ROUNDS)


if __name__ == "__main__":
    main()
