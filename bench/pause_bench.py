"""The desktop's whole show after a 3 s SIGSTOP at five moments (the question, the refusals, the scroller, the
raster bars, the greetings): the built intro in a window under Xvfb, its sound recorded by OpenAL Soft's wave
writer and its show watched on that sound's clock. For each moment: whether the sound stopped (the program's
'stopped playing' line), the cues after the pause that were missed, when the invitation came (show time; the
last note ends at 36.95 s) and whether the recording holds both tracks whole.

    VIMBRA_EXE=build/src/vimbra-invitation VIMBRA_WAVE_CHECK=build/tests/wave_check \\
      scripts/with-xvfb.sh 1280x720 python3 bench/pause_bench.py     # VIMBRA_ROUNDS=n runs per moment (1)
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
os.environ.setdefault("VIMBRA_ASSET_DIR", os.path.join(HERE, "..", "assets"))

from support.pause import STOPPED_LINE, invitation_moment, paused_linux_show  # noqa: E402
from support.show import beats  # noqa: E402

SECONDS = 3.0
ROUNDS = int(os.environ.get("VIMBRA_ROUNDS", "1"))
# Show times inside each part, past its cue's picture.
MOMENTS = [("question", 1.0), ("refusals", 8.0), ("scroller", beats(50.0)), ("raster bars", beats(53.0)),
           ("greetings", beats(55.0))]


def main():
    print("%-12s %6s %6s %-7s %-7s %11s %s" % ("moment", "at s", "held s", "sound", "cues", "invitation", "recording"))
    for name, at in MOMENTS:
        for _ in range(ROUNDS):
            r = paused_linux_show(at, SECONDS)
            stopped = any(STOPPED_LINE in line for line in r["lines"])
            came = invitation_moment(r["seen"])
            print("%-12s %6.2f %6.2f %-7s %-7s %11s %s" % (
                name, at, r["held"][0], "stopped" if stopped else "on", "%d miss" % len(r["failures"]),
                "%.2f s" % came if came is not None else "never", "whole" if r["sound"][0] == 0 else "NOT whole"),
                flush=True)
            for failure in r["failures"]:
                print("    " + failure)


if __name__ == "__main__":
    main()
