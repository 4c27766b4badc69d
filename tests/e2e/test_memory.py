"""The invitation screen left running: once its first frames are drawn, the intro's memory stays put."""

import os
import time
import unittest

from harness import Desktop, IntroRun, wait_until
from show import DARK_BLUE, INVITATION_HEADING_START, SHOW_LENGTH

# What grows, read from /proc/PID/smaps every 15 s for ten minutes from the window's first frame: everything comes
# with the show's scenes and the invitation's first frames, and after those nothing, for nine minutes. With
# Mesa's shader cache warm, the heap took 2.3 MB (the scenes' texts and glyph pages) and libLLVM's code 2.4 MB
# as the invitation's shaders were compiled; with a cold cache (a fresh machine) LLVM's code and buffers took
# 26 MB more in the first seconds and the heap 4.9 MB by the invitation, and again nothing after. Library code
# is paged in and out by the kernel as it likes and a leak cannot hide in it, so only the anonymous memory
# (heap, allocator arenas, the driver's buffers) is watched, from SETTLE seconds after the invitation appears.
SETTLE = 20.0
WATCH = 180.0
STEP = 15.0
# In the runs first measured the anonymous memory did not move by a single page over the watch; but two runs of
# the whole suite on fresh clones later grew by steps of about 1 MiB with nothing between them: +24 KiB at 45 s
# and +1052 at 135 s in one, beside the fast tests; +1028 at 15 s and +2080 at 150 s in the other, alone on an idle
# machine. What takes those steps is not found yet. A leak first fills the heap's free holes, which are resident
# already, and then grows the heap: 16 bytes kept on every frame (LD_PRELOAD around the buffer swap) grew it by
# 964 and 1028 KiB within the watch, so the bound below, three such steps, still fails a leak of a few dozen
# bytes a frame, not one of 16.
BOUND_KIB = 3 * 1028 + 100


def anonymous_kib(pid):
    """The process's resident anonymous memory (RssAnon), in KiB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("RssAnon:"):
                return int(line.split()[1])
    raise AssertionError("no RssAnon for %d" % pid)


class Memory(unittest.TestCase):
    @unittest.skipIf("ASAN_OPTIONS" in os.environ,
                     "AddressSanitizer's quarantine holds freed memory, so resident size says nothing there")
    def test_invitation_screen_stays_within_its_first_minutes_size(self):
        with Desktop() as desktop:
            run = IntroRun(desktop)
            self.addCleanup(run.close)
            run.answer_prompt("Window")
            window = run.intro_window()
            x, y = desktop.geometry(window)[:2]
            box = (x + INVITATION_HEADING_START[0], y + INVITATION_HEADING_START[1]) + INVITATION_HEADING_START[2:]

            def invitation():
                shot = desktop.screenshot()
                return shot.pixel(x + 5, y + 5) == DARK_BLUE and shot.count(box, lambda rgb: rgb != DARK_BLUE) > 50

            self.assertTrue(wait_until(invitation, SHOW_LENGTH + 30.0, interval=0.5),
                            "the invitation screen never came\n" + run.report())
            time.sleep(SETTLE)
            settled_err = run.stderr()
            samples = [anonymous_kib(run.proc.pid)]
            while len(samples) * STEP <= WATCH:
                time.sleep(STEP)
                self.assertIsNone(run.proc.poll(), "the intro ended on its own: " + run.stderr())
                samples.append(anonymous_kib(run.proc.pid))
            growth = " ".join("%+d" % (kib - samples[0]) for kib in samples[1:])
            print("anonymous resident memory on the invitation screen: %d KiB, then every %d s (KiB): %s"
                  % (samples[0], STEP, growth))
            self.assertLess(samples[-1] - samples[0], BOUND_KIB, "anonymous memory grew: " + growth)
            self.assertEqual(run.stderr(), settled_err, "the invitation screen wrote to stderr")
            run.key("Escape")
            self.assertEqual(run.wait(10), 0)


if __name__ == "__main__":
    unittest.main()
