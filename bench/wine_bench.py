"""What a viewer meets, timed from outside the program: the Windows build under Wine beside the Linux build.

bench/damage_watch notes every frame the intro's window shows, through the X server's damage reports, so one
instrument times both builds without touching either. Per run: the answer to the prompt -> the window's first
(black) frame -> the show's first frame, the frame intervals over the whole show, and the frame cost as CPU time
of the process that runs the intro (all its threads, llvmpipe's included) over the show, divided by its frames.

VIMBRA_EXE: the Linux build (optional). With VIMBRA_PROBE also set, bench/present_probe is preloaded into it and
its count of presented frames is set against the damage count: the check that the instrument sees every frame.
VIMBRA_WINDOWS_EXE: the Windows build (optional), run under Wine in a fresh prefix with SDL's disk audio driver;
one more short run with Wine's wgl trace on sets the damage count against the wglSwapBuffers calls, the same check
under Wine.
VIMBRA_DAMAGE_WATCH: the built bench/damage_watch. VIMBRA_ROUNDS: runs of each build (3)."""

import bisect
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from support import harness  # noqa: E402

WATCH = os.environ["VIMBRA_DAMAGE_WATCH"]
LINUX_EXE = os.environ.get("VIMBRA_EXE", "")
PROBE = os.environ.get("VIMBRA_PROBE", "")
WINDOWS_EXE = os.environ.get("VIMBRA_WINDOWS_EXE", "")
LATE_MS = 25.0
STARTUP_FRAMES = 30  # as viewer_bench.py: textures and glyphs are made on first use
SHOW_SECONDS = 4.0 + 33.0 + 3.0  # jingle, soundtrack, three seconds of invitation
AGREE_FRAMES = 3
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """utime + stime of a process, all its threads, in seconds; None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / TICK


def processes(match):
    """Pids of this user's processes for which match(cmdline, environ) holds."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % name, "rb") as f:
                cmdline = f.read().decode(errors="replace")
            with open("/proc/%s/environ" % name, "rb") as f:
                environ = f.read().decode(errors="replace").split("\0")
        except OSError:
            continue
        if match(cmdline, environ):
            found.append(int(name))
    return found


class CpuSampler:
    """Samples the CPU time of the processes find() names, every 50 ms, on the monotonic clock."""

    def __init__(self, find):
        self.find = find
        self.pids = []
        self.samples = []  # (monotonic, seconds summed over self.pids)
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.done.wait(0.05):
            if not self.pids:
                self.pids = self.find()
                continue
            values = [cpu_seconds(pid) for pid in self.pids]
            if any(v is None for v in values):
                break
            self.samples.append((time.monotonic(), sum(values)))

    def stop(self):
        self.done.set()
        self.thread.join()

    def between(self, start, end):
        """CPU seconds from the first sample after start to the last before end, and the span they cover."""
        inside = [s for s in self.samples if start <= s[0] <= end]
        if len(inside) < 2:
            return None, None
        return inside[-1][1] - inside[0][1], (inside[0][0], inside[-1][0])


class Watch:
    """bench/damage_watch on the intro's window, started before the program so the first frame is seen."""

    def __init__(self, desktop):
        self.path = os.path.join(desktop.tmp, "damage.txt")
        self.log = open(os.path.join(desktop.tmp, "damage.log"), "w")
        self.proc = subprocess.Popen([WATCH, harness.WINDOW_TITLE, self.path], env=desktop.env,
                                     stdout=subprocess.DEVNULL, stderr=self.log)

    def frames(self):
        """Ends the watch (it ends by itself once the window is gone) and returns the damage times."""
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.terminate()
            self.proc.wait(5)
        self.log.close()
        with open(self.path) as f:
            return [float(line) for line in f]


def linux_run():
    """One show of the Linux build: answer "Window", the whole show, Escape."""
    with harness.Desktop() as desktop:
        harness.EXE = LINUX_EXE
        watch = Watch(desktop)
        conf = os.path.join(desktop.tmp, "alsoft.conf")
        with open(conf, "w") as f:
            f.write("[wave]\nfile = %s\n" % os.path.join(desktop.tmp, "played.wav"))
        env = {"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": conf}
        probe_out = os.path.join(desktop.tmp, "probe.txt")
        if PROBE:
            env.update(LD_PRELOAD=PROBE, VIMBRA_PROBE_OUT=probe_out)
        run = harness.IntroRun(desktop, env)
        sampler = CpuSampler(lambda: [run.proc.pid])
        prompt = desktop.find_window(harness.PROMPT_TITLE)
        if prompt is None:
            raise RuntimeError("no prompt: %r" % run.stderr())
        desktop.xdotool("windowactivate", "--sync", prompt, check=False)
        answered = time.monotonic()
        desktop.xdotool("key", "--clearmodifiers", "alt+w")
        time.sleep(SHOW_SECONDS)
        ended = time.monotonic()
        run.key("Escape")
        run.wait(10)
        sampler.stop()
        run.close()
        frames = watch.frames()
        presents = None
        if PROBE:
            with open(probe_out) as f:
                presents = [float(line.split()[1]) for line in f if line.startswith("present")]
        return answered, ended, frames, sampler, presents


class Wine:
    """A fresh prefix on a private desktop: the environment of tests/windows/test_windows_show.py."""

    def __init__(self, desktop):
        self.env = dict(desktop.env, WINEPREFIX=os.path.join(desktop.tmp, "prefix"), WINEARCH="win64",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d", WINEDEBUG="-all",
                        HOME=desktop.tmp, LC_ALL="C.UTF-8")
        started = time.monotonic()
        subprocess.run(["wine", "wineboot", "--init"], env=self.env, check=True, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.boot_seconds = time.monotonic() - started

    def ours(self, environ):
        return "WINEPREFIX=" + self.env["WINEPREFIX"] in environ

    def close(self):
        subprocess.run(["wineserver", "--kill"], env=self.env, timeout=30)


def focus(desktop, window, timeout=20.0):
    """Gives window the keyboard and waits until it has it: keys Wine gets earlier reach no button."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop.xdotool("windowactivate", "--sync", window, check=False)
        if desktop.xdotool("getwindowfocus", check=False) == window:
            return
        time.sleep(0.05)
    raise RuntimeError("window %s never took the keyboard" % window)


def windows_run(seconds=SHOW_SECONDS, trace=False):
    """One show of the Windows build under Wine: answer "Window" (Tab, Return), the whole show, Escape.

    With trace, Wine notes every wglSwapBuffers on its debug channel, which slows the program: a run that only
    counts the frames the program presented, for the instrument check."""
    with harness.Desktop() as desktop:
        wine = Wine(desktop)
        try:
            watch = Watch(desktop)
            recording = os.path.join(desktop.tmp, "played.raw")
            # SDL's disk driver paces the sound at real time without a sound card; SDL_DISKAUDIODELAY stays unset
            # (SDL 2.26 reads it into the buffer that holds the file's name).
            env = dict(wine.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="Z:" + recording.replace("/", "\\"))
            if trace:
                env["WINEDEBUG"] = "+wgl"
            wine_log = os.path.join(desktop.tmp, "wine.log")
            exe = os.path.join(desktop.tmp, os.path.basename(WINDOWS_EXE))
            shutil.copy(WINDOWS_EXE, exe)
            with open(wine_log, "w") as log:
                proc = subprocess.Popen(["wine", exe], env=env, cwd=desktop.tmp, stdout=subprocess.DEVNULL,
                                        stderr=log)
            # The Wine process that runs the exe, not the loader or Wine's own services.
            sampler = CpuSampler(lambda: processes(
                lambda cmdline, environ: os.path.basename(exe).lower() in cmdline.lower() and wine.ours(environ)))
            server = CpuSampler(lambda: processes(
                lambda cmdline, environ: os.path.basename(cmdline.split("\0")[0]).startswith("wineserver") and
                wine.ours(environ)))
            prompt = desktop.find_window(harness.PROMPT_TITLE, 60.0)
            if prompt is None:
                raise RuntimeError("no prompt under Wine")
            focus(desktop, prompt)
            desktop.xdotool("key", "--clearmodifiers", "Tab")
            answered = time.monotonic()
            desktop.xdotool("key", "--clearmodifiers", "Return")
            time.sleep(seconds)
            ended = time.monotonic()
            window = desktop.find_window(harness.WINDOW_TITLE, 5.0)
            if window is not None:
                focus(desktop, window)
            desktop.xdotool("key", "Escape")
            try:
                proc.wait(20)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
            sampler.stop()
            server.stop()
            frames = watch.frames()
            if trace:
                with open(wine_log, errors="replace") as f:
                    return frames, sum(1 for line in f if ":wgl:" in line and "wglSwapBuffers" in line)
            return answered, ended, frames, sampler, server, wine.boot_seconds
        finally:
            wine.close()


def show_intervals(frames):
    """Intervals in ms between the show's frames: the window's own black frame comes first and is left out."""
    return [(b - a) * 1000.0 for a, b in zip(frames[1:], frames[2:])]


def steady_intervals(frames):
    return show_intervals(frames)[STARTUP_FRAMES:]


def figures(answered, ended, frames, sampler):
    """The figures of one run, as a dict."""
    if len(frames) < STARTUP_FRAMES + 10:
        raise RuntimeError("only %d frames seen" % len(frames))
    intervals = show_intervals(frames)
    steady = intervals[STARTUP_FRAMES:]
    late = [d for d in steady if d > LATE_MS]
    cost_start = frames[1 + STARTUP_FRAMES]
    cpu, span = sampler.between(cost_start, ended)
    cost = None
    if cpu is not None:
        counted = sum(1 for t in frames if span[0] < t <= span[1])
        cost = cpu * 1000.0 / counted
    return {
        "window": (frames[0] - answered) * 1000.0, "show": (frames[1] - answered) * 1000.0,
        "frames": len(frames), "median": statistics.median(steady),
        "p99": sorted(steady)[int(len(steady) * 0.99)], "max": max(steady),
        "startup_max": max(intervals[:STARTUP_FRAMES]), "late": late, "steady": len(steady), "cost": cost,
    }


def describe(name, i, f, load):
    print("%s run %d (load %.2f): answer -> window's first frame %.0f ms, -> show's first frame %.0f ms"
          % (name, i, load, f["window"], f["show"]))
    print("       %d frames; intervals median %.1f ms, p99 %.1f ms, max %.1f ms (start-up excluded: %.1f ms); "
          "%d of %d later than %.0f ms outside start-up%s"
          % (f["frames"], f["median"], f["p99"], f["max"], f["startup_max"], len(f["late"]), f["steady"], LATE_MS,
             (": " + ", ".join("%.0f" % d for d in f["late"][:10])) if f["late"] else ""))
    if f["cost"] is not None:
        print("       frame cost: %.2f ms CPU of the intro's process per frame over the show" % f["cost"])


def agreement(frames, presents):
    """How the damage the watch saw matches the frames the program presented (present_probe)."""
    # Each present against the nearest damage: how closely the two clocks of one frame agree.
    offsets = []
    for t in presents:
        j = bisect.bisect_left(frames, t)
        offsets.append(min((frames[k] - t for k in (j - 1, j) if 0 <= k < len(frames)), key=abs) * 1000.0)
    offsets.sort()
    late = [len([d for d in steady_intervals(times) if d > LATE_MS]) for times in (frames, presents)]
    ok = abs(len(frames) - len(presents)) <= AGREE_FRAMES
    print("       instrument check: %d damage events, %d presents (present_probe): %s; damage minus present: "
          "median %+.2f ms, 1st-99th percentile %+.1f to %+.1f ms; later than %.0f ms: %d by damage, %d by presents"
          % (len(frames), len(presents), "agree" if ok else "DISAGREE", statistics.median(offsets),
             offsets[int(len(offsets) * 0.01)], offsets[int(len(offsets) * 0.99)], LATE_MS, late[0], late[1]))
    return ok


def main():
    rounds = int(os.environ.get("VIMBRA_ROUNDS", "3"))
    if not LINUX_EXE and not WINDOWS_EXE:
        sys.exit("set VIMBRA_EXE (the Linux build) or VIMBRA_WINDOWS_EXE (the Windows build), or both")
    agreed = True
    # The two builds take turns, so a burst of other work on the machine falls on both alike.
    for i in range(1, rounds + 1):
        if LINUX_EXE:
            load = os.getloadavg()[0]
            answered, ended, frames, sampler, presents = linux_run()
            describe("linux  ", i, figures(answered, ended, frames, sampler), load)
            if presents is not None:
                agreed = agreement(frames, presents) and agreed
        if WINDOWS_EXE:
            load = os.getloadavg()[0]
            answered, ended, frames, sampler, server, boot = windows_run()
            f = figures(answered, ended, frames, sampler)
            describe("windows", i, f, load)
            cpu, span = server.between(frames[1 + STARTUP_FRAMES], ended)
            if cpu is not None:
                counted = sum(1 for t in frames if span[0] < t <= span[1])
                print("       wineserver: %.2f ms CPU per frame; fresh prefix made in %.1f s"
                      % (cpu * 1000.0 / counted, boot))
    if WINDOWS_EXE:
        frames, swaps = windows_run(10.0, trace=True)
        ok = abs(len(frames) - swaps) <= AGREE_FRAMES
        print("windows instrument check (a 10 s run with Wine's wgl trace on): %d damage events, %d wglSwapBuffers "
              "calls traced: %s" % (len(frames), swaps, "agree" if ok else "DISAGREE"))
        agreed = ok and agreed
    if not agreed:
        sys.exit("the damage count and the program's own count of frames disagree by more than %d" % AGREE_FRAMES)


if __name__ == "__main__":
    main()
