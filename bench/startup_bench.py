"""Start-up as a viewer meets it: from the key press that answers the prompt to the question's first letter on the
screen, both seen from the X server (bench/first_letter.cpp presses the key through XTest and polls the window).

Each run on a fresh private desktop (tests/support/harness.py), the prompt answered "Window" with Alt+W a second and a
half after it appears (a viewer reads the box first; the intro prepares its show meanwhile), OpenAL's null backend.
The program is unchanged and nothing is preloaded."""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from support import harness  # noqa: E402
import summary  # noqa: E402

harness.EXE = os.environ["VIMBRA_EXE"]
WATCH = os.environ["VIMBRA_FIRST_LETTER"]
READING = 1.5  # seconds between the prompt's appearance and the answer


def one_run():
    with harness.Desktop() as desktop:
        run = harness.IntroRun(desktop)
        try:
            prompt = desktop.find_window(harness.PROMPT_TITLE, 30.0)
            if prompt is None or not desktop.focus(prompt):
                sys.exit("startup_bench.py: the prompt did not appear or take the focus\n" + run.report())
            time.sleep(READING)
            load = os.getloadavg()[0]
            out = subprocess.run([WATCH, harness.PROMPT_TITLE, harness.WINDOW_TITLE, "alt+w"], env=desktop.env,
                                 capture_output=True, text=True, timeout=60)
            if out.returncode != 0:
                sys.exit("startup_bench.py: %s\n%s" % (out.stderr.strip(), run.report()))
            run.key("Escape")
            run.wait(10)
        finally:
            run.close()
    times = dict(line.split() for line in out.stdout.splitlines())
    return float(times["mapped"]), float(times["letter"]), load


def main():
    rounds = int(os.environ.get("VIMBRA_ROUNDS", "5"))
    letters = []
    for i in range(rounds):
        mapped, letter, load = one_run()
        letters.append(letter)
        print("run %d: key press -> window mapped %.0f ms, -> first letter on the screen %.0f ms (load %.1f)"
              % (i + 1, mapped, letter, load))
    median = statistics.median(letters)
    print("key press -> first letter: median %.0f ms of %d runs (range %.0f-%.0f)"
          % (median, rounds, min(letters), max(letters)))
    summary.note("startup", median, "%d runs, %.0f-%.0f ms" % (rounds, min(letters), max(letters)))


if __name__ == "__main__":
    main()
