"""What a viewer meets: start-up after the prompt's answer, frame pacing over a whole show, the exit without audio.

Runs the built intro on a private desktop (tests/support/harness.py) with bench/present_probe preloaded, which notes
each presented frame and the first audible sample the wave backend writes, on the monotonic clock."""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from support import harness  # noqa: E402
import summary  # noqa: E402

harness.EXE = os.environ["VIMBRA_EXE"]
PROBE = os.path.abspath(os.environ["VIMBRA_PROBE"])
if not os.path.isfile(PROBE):
    sys.exit("viewer_bench.py: no present probe at %s: build the vimbra_present_probe target" % PROBE)
LATE_MS = 25.0
STARTUP_FRAMES = 30  # the first half second of the show: textures and glyphs are made on first use


def answer_and_time(run):
    prompt = run.desktop.find_window(harness.PROMPT_TITLE)
    run.desktop.xdotool("windowactivate", "--sync", prompt, check=False)
    answered = time.monotonic()
    run.desktop.xdotool("key", "--clearmodifiers", "alt+w")
    return answered


def full_show():
    with harness.Desktop() as desktop:
        out = os.path.join(desktop.tmp, "probe.txt")
        conf = os.path.join(desktop.tmp, "alsoft.conf")
        with open(conf, "w") as f:
            f.write("[wave]\nfile = %s\n" % os.path.join(desktop.tmp, "played.wav"))
        run = harness.IntroRun(desktop, {"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": conf, "LD_PRELOAD": PROBE,
                                         "VIMBRA_PROBE_OUT": out})
        answered = answer_and_time(run)
        time.sleep(4.0 + 33.0 + 3.0)
        run.key("Escape")
        run.wait(10)
        run.close()
        if not os.path.exists(out):
            sys.exit("viewer_bench.py: the intro ran without the present probe (%s): it wrote no %s" % (PROBE, out))
        with open(out) as f:
            rows = [line.split() for line in f]
    sound = next(float(v) for k, v in rows if k == "sound")
    presents = [float(v) for k, v in rows if k == "present"]
    return answered, sound, presents


def without_device():
    with harness.Desktop() as desktop:
        conf = os.path.join(desktop.tmp, "alsoft.conf")
        with open(conf, "w") as f:
            f.write("[wave]\n")
        run = harness.IntroRun(desktop, {"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": conf})
        answered = answer_and_time(run)
        run.proc.wait(30)
        ended = time.monotonic()
        run.close()
        return (ended - answered) * 1000.0


def main():
    rounds = int(os.environ.get("VIMBRA_ROUNDS", "3"))
    late_counts, longest, loads = [], [], []
    for i in range(rounds):
        loads.append(os.getloadavg()[0])
        answered, sound, presents = full_show()
        # The window's own black frame comes first; the show's first frame is the second present.
        window_ms = (presents[0] - answered) * 1000.0
        show_ms = (presents[1] - answered) * 1000.0
        sound_ms = (sound - answered) * 1000.0
        intervals = [(b - a) * 1000.0 for a, b in zip(presents[1:], presents[2:])]
        steady = intervals[STARTUP_FRAMES:]
        late = [d for d in steady if d > LATE_MS]
        late_counts.append(len(late))
        longest.append(max(steady))
        print("run %d: answer -> window's first frame %.0f ms, -> show's first frame %.0f ms, "
              "-> first jingle sample out of the mixer %.0f ms" % (i + 1, window_ms, show_ms, sound_ms))
        print("       %d frames; intervals median %.1f ms, p99 %.1f ms, max %.1f ms (start-up excluded: %.1f ms); "
              "%d of %d later than %.0f ms outside start-up%s"
              % (len(intervals), statistics.median(steady), sorted(steady)[int(len(steady) * 0.99)], max(steady),
                 max(intervals[:STARTUP_FRAMES]), len(late), len(steady), LATE_MS,
                 (": " + ", ".join("%.0f" % d for d in late[:10])) if late else ""))
        print("       load average at the start %.1f" % loads[-1])
    summary.note("late_frames", max(late_counts), "%s in %d runs, longest %.1f ms"
                 % (", ".join(map(str, late_counts)), rounds, max(longest)))
    for i in range(rounds):
        print("no audio device, run %d: answer -> exit %.0f ms" % (i + 1, without_device()))


if __name__ == "__main__":
    main()
