"""The web page as a visitor's browser runs it: its code size, the click to the show's first frame, the cost of a
frame and the pacing of frames over a whole show, in Debian's headless Chromium (SwiftShader's WebGL); then in each
engine (Chromium, Firefox ESR, WebKitGTK, driven as the browser tests drive them) the time to the prompt over a
mobile link, the click to the first frame, the longest gap in the show's first two seconds and the late frames;
and the music: the page's weight, and per engine the speed of the emulation in the page's Worker.

Frames are timed in the page by the recorder the browser tests inject (tests/web/recorder.js): every animation
frame's time stamp, the show time it saw and how long the page's own callback ran. CPU time is read from /proc for
the whole browser (every process it started: the page's renderer, the GPU process where SwiftShader draws, the
audio service), so it compares with the Linux figure of the intro's process, its software OpenGL included.

    VIMBRA_WEB_PAGE=build-web/web python3 bench/web_bench.py      # VIMBRA_ROUNDS=n for other than three runs
    VIMBRA_ENGINES=firefox,webkit ...                                 # only these engines' figures
"""

import gzip
import os
import queue
import re
import socket
import statistics
import sys
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
from webpage import Visit  # noqa: E402
from firefox import FirefoxVisit  # noqa: E402
from webkit import WebKitVisit  # noqa: E402
from lighthouse_bench import static_host  # noqa: E402

FOLDER = os.environ.get("VIMBRA_WEB_PAGE", "")
ROUNDS = int(os.environ.get("VIMBRA_ROUNDS", "3"))
SHOW = 4.0 + 32.95  # the jingle's part and the soundtrack
START_UP = 1.0  # seconds of show left out of the pacing figures
LATE_MS = 25.0
TICKS = os.sysconf("SC_CLK_TCK")
# The click's time on the page's clock, taken before the page's own handlers run.
CLICK_TIME = "window.addEventListener('mousedown', (e) => { window.__vimbraClick ??= e.timeStamp; }, true);"
# When the prompt first showed, on the clock that starts with the navigation.
PROMPT_TIME = """
document.addEventListener('DOMContentLoaded', () => {
    const note = () => {
        if (document.body.dataset.state === 'prompt' && window.__vimbraPromptAt === undefined)
            window.__vimbraPromptAt = performance.now();
    };
    note();
    new MutationObserver(note).observe(document.body, {attributes: true, attributeFilter: ['data-state']});
});
"""
ENGINES = {"chromium": Visit, "firefox": FirefoxVisit, "webkit": WebKitVisit}
# Links as (bits a second down, up, seconds there and back): a good mobile link, and the usual "slow 4G".
FAST_LINK = (9e6, None, 0.040)
SLOW_4G = (1.6e6, 0.75e6, 0.150)
RATE = 44100
# The Worker's reports to the page (protocol.js's made), as they arrive: when, and the frames made of both tracks;
# and when the Worker was made.
WORKER_PIECES = """
(() => {
    const Base = window.Worker;
    const record = (window.__vimbraSynth = {made: []});
    window.Worker = class extends Base {
        constructor(...args) {
            super(...args);
            record.started = performance.now();
            this.addEventListener('message', (e) => {
                if (e.data && e.data.kind === 'made')
                    record.made.push([performance.now(), e.data.made[0] + e.data.made[1], e.data.speed]);
            });
        }
    };
})();
"""
# Both tracks' frames: the jingle's and the soundtrack's.
BOTH_TRACKS = 877669 + 1452976
# When the question's first letter is on the canvas: the end of the first frame that drew it, on the clock that
# starts with the navigation. Each frame the show draws is read back until the letter's box is lit.
FIRST_LETTER = """
(async () => {
    const record = window.__vimbraAudio;
    for (;;) {
        const got = await record.grab('#screen');
        const frame = record.frames[record.frames.length - 1];
        const pixels = atob(got.data), scale = got.width / 800;
        let lit = 0;
        for (let y = Math.floor(200 * scale); y < 240 * scale; y++)
            for (let x = Math.floor(100 * scale); x < 120 * scale; x++) {
                const i = (y * got.width + x) * 4;
                if (Math.max(pixels.charCodeAt(i), pixels.charCodeAt(i + 1), pixels.charCodeAt(i + 2)) > 100)
                    lit++;
            }
        if (lit > 10 * scale * scale)
            return frame[0] + frame[2];
    }
})()
"""


def code_size():
    """Bytes of .js and .wasm in the page folder."""
    return {name: os.path.getsize(os.path.join(FOLDER, name)) for name in sorted(os.listdir(FOLDER))
            if name.endswith((".js", ".wasm"))}


def page_weight():
    """Bytes of every file of the page folder, and gzipped one by one (level 9), as a host that compresses sends
    them."""
    raw = packed = 0
    for name in sorted(os.listdir(FOLDER)):
        with open(os.path.join(FOLDER, name), "rb") as f:
            data = f.read()
        raw += len(data)
        packed += len(gzip.compress(data, 9, mtime=0))
    return raw, packed


def worker_speed(kind):
    """The Worker's making of both tracks at the prompt, the page otherwise idle: seconds from its start to its
    first report (the code downloaded and instantiated, reSIDfp's tables built, the first pieces made) and the
    speed it reports (frames a second of the time it works, its pauses once far ahead left out), the median of its
    reports, in multiples of real time."""
    with kind(FOLDER, [WORKER_PIECES]) as visit:
        visit.wait_state("prompt")
        visit.tab.wait_for("(m => m.length && m[m.length - 1][1] >= %d)(window.__vimbraSynth.made)" % BOTH_TRACKS,
                           120, interval=0.2)
        synth = visit.tab.evaluate("window.__vimbraSynth")
    made = synth["made"]
    return (made[0][0] - synth["started"]) / 1000, statistics.median(m[2] for m in made) / RATE


def music_table(names):
    raw, packed = page_weight()
    print()
    print("The page's files: %d bytes, %d gzipped (target: <= 1,000,000 and <= 600,000)" % (raw, packed))
    print()
    print("| engine | load | Worker: start -> first piece | Worker: emulation speed |")
    print("|---|---|---|---|")
    for name in names:
        for _ in range(ROUNDS):
            load = os.getloadavg()[0]
            start, speed = worker_speed(ENGINES[name])
            print("| %s | %.1f | %.2f s | %.1fx |" % (name, load, start, speed), flush=True)
            time.sleep(2)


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


class ThrottledLink:
    """A TCP relay to a local server that serves like a mobile link: half the latency each way, and every
    connection's replies sharing one downstream of its rate (its requests one upstream, when that is given)."""

    def __init__(self, port, link):
        self.target = port
        self.rates = {True: link[0], False: link[1]}
        self.latency = link[2]
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.url = "http://127.0.0.1:%d/" % self.listener.getsockname()[1]
        self.lock = threading.Lock()
        self.free_at = {True: 0.0, False: 0.0}  # when each way has sent everything given to it so far
        self.closed = False
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self.closed:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(("127.0.0.1", self.target))
            threading.Thread(target=self._pump, args=(client, server, False), daemon=True).start()
            threading.Thread(target=self._pump, args=(server, client, True), daemon=True).start()

    def _pump(self, source, sink, down):
        """Reads as fast as the source gives, and a writer delivers each piece when the link would have: after
        the pieces before it have gone down at the link's rate, and half the latency later."""
        pieces = queue.Queue()

        def deliver():
            try:
                while True:
                    due, data = pieces.get()
                    if data is None:
                        break
                    time.sleep(max(0.0, due - time.monotonic()))
                    sink.sendall(data)
            except OSError:
                pass
            for end in (source, sink):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

        writer = threading.Thread(target=deliver, daemon=True)
        writer.start()
        try:
            while True:
                data = source.recv(16384)
                if not data:
                    break
                sent = time.monotonic()
                if self.rates[down]:
                    with self.lock:
                        self.free_at[down] = max(self.free_at[down], sent) + len(data) * 8 / self.rates[down]
                        sent = self.free_at[down]
                pieces.put((sent + self.latency / 2, data))
        except OSError:
            pass
        pieces.put((0.0, None))

    def close(self):
        self.closed = True
        self.listener.close()


def time_to_prompt(kind, link=FAST_LINK, letter=False):
    """Seconds from navigating to the page over the throttled link to its prompt on screen, and with letter, to
    the question's first letter with Window clicked as the prompt shows (else None); with letter the link leads
    to a static host that serves with gzip. The browser has loaded the page once from the local server before (so
    it is started, as a visitor's is), but the link's address is another origin, so nothing comes from its cache."""
    with kind(FOLDER, [PROMPT_TIME]) as visit:
        visit.wait_state("prompt")
        # index.html as the visit's own server gives it: WebKit's visit adds its scripts to it there.
        index = urllib.request.urlopen(visit.server.url).read() if letter else None
        host = static_host(FOLDER, index) if letter else visit.server.httpd
        relay = ThrottledLink(host.server_address[1], link)
        try:
            visit.tab.navigate(relay.url)
            port = relay.url.rsplit(":", 1)[1].strip("/")
            prompt = visit.tab.wait_for("location.port === %r && window.__vimbraPromptAt" % port, 120) / 1000
            if not letter:
                return prompt, None
            visit.tab.click("#window")
            return prompt, visit.tab.evaluate(FIRST_LETTER, timeout=300) / 1000
        finally:
            relay.close()
            if host is not visit.server.httpd:
                host.shutdown()
                host.server_close()


def engine_show(kind, slowdown=None, whole=True, settled=False):
    """One show in an engine: click to the first frame, the longest gap between frames in its first two seconds,
    and over the whole show from its first second on the median interval and the frames later than 1.5 times it.
    The click comes as the prompt is ready, or, settled, two seconds later."""
    with kind(FOLDER, [CLICK_TIME]) as visit:
        visit.wait_state("prompt")
        if settled:
            time.sleep(2.0)
        if slowdown:
            visit.tab.send("Emulation.setCPUThrottlingRate", {"rate": slowdown})
        load = os.getloadavg()[0]
        visit.tab.click("#window")
        visit.tab.wait_for("window.__vimbraAudio.starts.length > 0", 30)
        end = SHOW + 3.0 if whole else 2.5
        visit.tab.wait_for("window.__vimbraAudio.showTime() > %f" % end, end + 60, interval=0.5)
        frames = visit.tab.evaluate("window.__vimbraAudio.frames")
        click = visit.tab.evaluate("window.__vimbraClick")
        visit.tab.key("Escape")
    # The show's frames: those that drew (a frame early for the show's next step draws nothing new).
    shown = [f for f in frames if f[1] is not None and (len(f) < 4 or f[3])]
    early = [f for f in shown if f[1] <= 2.0]
    gaps = [b[0] - a[0] for a, b in zip(early, shown[1:len(early) + 1])]
    run = {"load": load, "first": shown[0][0] + shown[0][2] - click, "gap": max(gaps)}
    if whole:
        later = [f for f in shown if f[1] >= START_UP]
        intervals = [b[0] - a[0] for a, b in zip(later, later[1:])]
        run["median"] = statistics.median(intervals)
        run["late"] = sum(1 for i in intervals if i > 1.5 * run["median"])
        run["frames"] = len(intervals)
    return run


def engines_table(names):
    print()
    print("| engine | load at the click | prompt at 9 Mbit/s, 40 ms (<= 1.5 s) | click -> first frame (<= 0.5 s) "
          "| longest gap, show's first 2 s (<= 50 ms) | median frame | late frames (> 1.5x median) |")
    print("|---|---|---|---|---|---|---|")
    for name in names:
        kind = ENGINES[name]
        for _ in range(ROUNDS):
            prompt, _ = time_to_prompt(kind)
            run = engine_show(kind)
            print("| %s | %.1f | %.2f s | %.0f ms | %.0f ms | %.1f ms | %d of %d |" % (
                name, run["load"], prompt, run["first"], run["gap"], run["median"], run["late"], run["frames"]),
                flush=True)
            time.sleep(2)
    if "chromium" in names:
        for settled in (False, True):
            for _ in range(ROUNDS):
                run = engine_show(Visit, slowdown=4, whole=False, settled=settled)
                print("| chromium, CPU slowed 4x%s | %.1f | | %.0f ms | %.0f ms | | |" % (
                    ", clicked 2 s after the prompt is ready" if settled else "", run["load"], run["first"], run["gap"]),
                    flush=True)
    print()
    print("| engine | slow 4G (1.6 Mbit/s down, 750 kbit/s up, 150 ms): prompt | first letter, Window clicked as the "
          "prompt shows (<= 7 s) |")
    print("|---|---|---|")
    for name in names:
        for _ in range(ROUNDS):
            prompt, letter = time_to_prompt(ENGINES[name], SLOW_4G, letter=True)
            print("| %s | %.2f s | %.2f s |" % (name, prompt, letter), flush=True)


def main():
    if not FOLDER or not os.path.isfile(os.path.join(FOLDER, "index.html")):
        sys.exit("web_bench.py: VIMBRA_WEB_PAGE names no built page (a folder with index.html): %r" % FOLDER)
    engines = [name for name in os.environ.get("VIMBRA_ENGINES", "").split(",") if name]
    if engines:
        music_table(engines)
        engines_table(engines)
        return
    files = code_size()
    total = sum(files.values())
    print("code: %s: %d bytes (%.2f MB)" % (", ".join("%s %d" % item for item in files.items()), total, total / 1e6))
    print("the page's files: %d bytes, %d gzipped (targets: 1,000,000 and 600,000)" % page_weight())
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
    music_table(sorted(ENGINES))
    engines_table(sorted(ENGINES))


if __name__ == "__main__":
    main()
