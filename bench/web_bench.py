"""The web page as a visitor's browser runs it: its code size, the click to the show's first frame, the cost of a
frame and the pacing of frames over a whole show, in Debian's headless Chromium (SwiftShader's WebGL).

Frames are timed in the page by the recorder the browser tests inject (tests/web/recorder.js): every animation
frame's time stamp, the show time it saw and how long the page's own callback ran. CPU time is read from /proc for
the whole browser (every process it started: the page's renderer, the GPU process where SwiftShader draws, the
audio service), so it compares with the Linux figure of the intro's process, its software OpenGL included.

    VIMBRA_WEB_PAGE=build-web/web python3 bench/web_bench.py      # VIMBRA_ROUNDS=n for other than three runs
"""

import os
import re
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
from webpage import Visit  # noqa: E402

FOLDER = os.environ.get("VIMBRA_WEB_PAGE", "")
ASSETS = os.environ.get("VIMBRA_ASSET_DIR") or os.path.join(HERE, "..", "assets")
ROUNDS = int(os.environ.get("VIMBRA_ROUNDS", "3"))
SHOW = 4.0 + 32.95  # the jingle's part and the soundtrack
START_UP = 1.0  # seconds of show left out of the pacing figures
LATE_MS = 25.0
TICKS = os.sysconf("SC_CLK_TCK")
# The click's time on the page's clock, taken before the page's own handlers run.
CLICK_TIME = "window.addEventListener('mousedown', (e) => { window.__vimbraClick ??= e.timeStamp; }, true);"


def code_size():
    """Bytes of .js and .wasm in the page folder, and the tracks embedded in them (not code)."""
    files = {name: os.path.getsize(os.path.join(FOLDER, name)) for name in sorted(os.listdir(FOLDER))
             if name.endswith((".js", ".wasm"))}
    tracks = sum(os.path.getsize(os.path.join(ASSETS, name)) for name in ("jingle.flac", "soundtrack.flac"))
    return files, tracks


def process_kind(pid):
    """Chromium's name for a process's part (renderer, gpu-process, utility...), "browser" for the main one."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            # Processes forked from the zygote rewrite their command line as one string.
            line = f.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return "gone"
    kind = re.search(r"--type=(\S+)", line)
    if not kind:
        return "browser"
    sub = re.search(r"--utility-sub-type=(?:\w+\.mojom\.)?(\S+)", line)
    return kind.group(1) + (" " + sub.group(1) if sub else "")


def browser_cpu(root):
    """CPU seconds (user + system) of a process and everything it started, from /proc, by Chromium's process kind."""
    stats = {}
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open("/proc/%s/stat" % pid) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            stats[int(pid)] = (int(fields[1]), int(fields[11]) + int(fields[12]))
    family, grew = {root}, True
    while grew:
        grew = False
        for pid, (parent, _) in stats.items():
            if parent in family and pid not in family:
                family.add(pid)
                grew = True
    by_kind = {}
    for pid in family:
        if pid in stats:
            kind = process_kind(pid)
            by_kind[kind] = by_kind.get(kind, 0.0) + stats[pid][1] / TICKS
    return by_kind


def cpu_since(before, after):
    return {kind: after.get(kind, 0.0) - before.get(kind, 0.0) for kind in after}


def scene_of(t):
    """The scene a show time falls in, by the cue table's order of scenes (tests/cues.json)."""
    bounds = [(0.0, "Question"), (4.0, "Refusals"), (4.0 + 16 * 60 / 102, "Title"),
              (4.0 + 48 * 60 / 102, "Scroller"), (4.0 + 51.5 * 60 / 102, "RasterBars"),
              (4.0 + 53.5 * 60 / 102, "Greetings"), (SHOW, "Invitation")]
    return [name for at, name in bounds if t >= at][-1]


def one_show():
    with Visit(FOLDER, [CLICK_TIME]) as visit:
        visit.wait_state("prompt")
        load = os.getloadavg()[0]
        visit.tab.click("#window")
        visit.tab.wait_for("window.__vimbraAudio.starts.length > 0", 30)
        visit.tab.wait_for("window.__vimbraAudio.showTime() > %f" % START_UP, 30)
        cpu_from = browser_cpu(visit.browser.proc.pid)
        frames_from = visit.tab.evaluate("window.__vimbraAudio.frames.length")
        visit.tab.wait_for("window.__vimbraAudio.showTime() > %f" % (SHOW + 3.0), SHOW + 60, interval=0.5)
        cpu = cpu_since(cpu_from, browser_cpu(visit.browser.proc.pid))
        frames = visit.tab.evaluate("window.__vimbraAudio.frames")
        click = visit.tab.evaluate("window.__vimbraClick")
        visit.tab.key("Escape")
    shown = [f for f in frames if f[1] is not None]
    first = shown[0]
    later = [f for f in shown if f[1] >= START_UP]
    intervals = [b[0] - a[0] for a, b in zip(later, later[1:])]
    costs = [f[2] for f in later]
    by_scene = {}
    for f in later:
        by_scene.setdefault(scene_of(f[1]), []).append(f[2])
    return {
        "load": load,
        "first": first[0] + first[2] - click,
        "frames": len(later),
        "median": statistics.median(intervals),
        "p99": sorted(intervals)[int(0.99 * (len(intervals) - 1))],
        "longest": max(intervals),
        "late": sum(1 for i in intervals if i > LATE_MS),
        "cost": statistics.median(costs),
        "cost_p99": sorted(costs)[int(0.99 * (len(costs) - 1))],
        "cpu": 1000 * sum(cpu.values()) / (len(frames) - frames_from),
        "cpu_kinds": {kind: 1000 * t / (len(frames) - frames_from) for kind, t in cpu.items()},
        "scenes": {name: statistics.median(c) for name, c in by_scene.items()},
    }


def idle_canvas(seconds=15.0):
    """Browser CPU per frame for the tests' stand-in page once its sound is over: one WebGL canvas cleared and
    three rectangles a frame, what any canvas costs this browser before the show draws anything."""
    with Visit(os.path.join(HERE, "..", "tests", "web", "fixtures")) as visit:
        visit.wait_state("prompt")
        visit.tab.click("#window")
        visit.tab.wait_for("window.__vimbraAudio.showTime() > 3", 30)
        before, frames = browser_cpu(visit.browser.proc.pid), visit.tab.evaluate("window.__vimbraAudio.frames.length")
        time.sleep(seconds)
        cpu = cpu_since(before, browser_cpu(visit.browser.proc.pid))
        frames = visit.tab.evaluate("window.__vimbraAudio.frames.length") - frames
    return 1000 * sum(cpu.values()) / frames


def main():
    if not FOLDER or not os.path.isfile(os.path.join(FOLDER, "index.html")):
        sys.exit("web_bench.py: VIMBRA_WEB_PAGE names no built page (a folder with index.html): %r" % FOLDER)
    files, tracks = code_size()
    total = sum(files.values())
    print("code: %s; less the two tracks (%d bytes): %d bytes (%.2f MB)" % (
        ", ".join("%s %d" % item for item in files.items()), tracks, total - tracks, (total - tracks) / 1e6))
    runs = []
    for _ in range(ROUNDS):
        runs.append(one_show())
        time.sleep(2)
    rows = [
        ("load average at the click", "%.1f", "load"),
        ("click -> the end of the show's first frame", "%.0f ms", "first"),
        ("frames after the first second of the show", "%d", "frames"),
        ("frame intervals: median", "%.1f ms", "median"),
        ("the same: 99th percentile", "%.1f ms", "p99"),
        ("the same: longest", "%.1f ms", "longest"),
        ("frames later than 25 ms", "%d", "late"),
        ("the page's frame callback (main thread): median", "%.2f ms", "cost"),
        ("the same: 99th percentile", "%.2f ms", "cost_p99"),
        ("browser CPU (all its processes) per frame", "%.2f ms", "cpu"),
    ]
    print("| figure | " + " | ".join("run %d" % (i + 1) for i in range(len(runs))) + " |")
    print("|---|" + "---|" * len(runs))
    for label, form, key in rows:
        print("| %s | %s |" % (label, " | ".join(form % run[key] for run in runs)))
    kinds = sorted({kind for run in runs for kind in run["cpu_kinds"]})
    for kind in kinds:
        print("| the same: %s | %s |" % (kind, " | ".join("%.2f ms" % run["cpu_kinds"].get(kind, 0.0) for run in runs)))
    baseline = idle_canvas()
    print("| a canvas cleared each frame (tests/web/fixtures), browser CPU per frame | %s |"
          % " | ".join(["%.2f ms" % baseline] * len(runs)))
    scenes = [name for name in ("Question", "Refusals", "Title", "Scroller", "RasterBars", "Greetings", "Invitation")]
    print()
    print("| scene: the page's frame callback, median | " + " | ".join("run %d" % (i + 1) for i in range(len(runs)))
          + " |")
    print("|---|" + "---|" * len(runs))
    for name in scenes:
        print("| %s | %s |" % (name, " | ".join("%.2f ms" % run["scenes"].get(name, float("nan")) for run in runs)))


if __name__ == "__main__":
    main()
