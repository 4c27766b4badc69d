"""Peak resident memory of a full run of the built intro: prompt, the whole show, the invitation screen."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from support.harness import Desktop, IntroRun  # noqa: E402


def status_kib(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def main():
    with Desktop() as desktop:
        run = IntroRun(desktop)
        try:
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
    print("peak resident memory %.1f MB, resident on the invitation screen %.1f MB (target: peak at most 150 MB)"
          % (peak / 1024.0, now / 1024.0))
    print("exit status %s" % status)


if __name__ == "__main__":
    main()
