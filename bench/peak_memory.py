"""Peak resident memory of a full run of the built intro: prompt, the whole show, the invitation screen."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from support.harness import PROMPT_TITLE, Desktop, IntroRun  # noqa: E402
import summary  # noqa: E402


def status_kib(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def prompt_peak(run):
    """The prompt's own process (a child of the intro's, gone before the window opens): its peak so far, in KiB."""
    with open("/proc/%d/task/%d/children" % (run.proc.pid, run.proc.pid)) as f:
        children = [int(pid) for pid in f.read().split()]
    return max((status_kib(pid, "VmHWM") for pid in children), default=0)


def main():
    with Desktop() as desktop:
        run = IntroRun(desktop)
        try:
            if run.desktop.find_window(PROMPT_TITLE, 30.0) is None:
                sys.exit("no prompt")
            time.sleep(1.0)
            prompt = prompt_peak(run)
            run.answer_prompt("Window")
            if run.intro_window() is None:
                sys.exit("no intro window")
            time.sleep(42)  # 4 s of jingle, 33 s of soundtrack, and the invitation screen
            peak = status_kib(run.proc.pid, "VmHWM")
            now = status_kib(run.proc.pid, "VmRSS")
            run.key("Escape")
            status = run.wait(10)
        finally:
            run.close()
    print("peak resident memory %.1f MB, resident on the invitation screen %.1f MB (target: peak at most 120 MB); "
          "the prompt's own process, gone before the window opens: %.1f MB" % (peak / 1024.0, now / 1024.0,
                                                                              prompt / 1024.0))
    summary.note("peak_memory", peak / 1024.0, "the prompt's process %.1f MB" % (prompt / 1024.0))
    print("exit status %s" % status)


if __name__ == "__main__":
    main()
