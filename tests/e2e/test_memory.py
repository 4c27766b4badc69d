"""The invitation screen left running: once its first frames are drawn, the intro's memory stays put."""

import os
import time
import unittest

from harness import Desktop, IntroRun, wait_until
from show import DARK_BLUE, INVITATION_HEADING_START, SHOW_LENGTH

# What grows on the invitation screen, measured from /proc/PID/smaps every 15 s over ten minutes (tests/e2e/README
# has the runs): all of it comes with the screen's first frames, none after. Mesa's software OpenGL compiles
# the screen's shaders with LLVM (libLLVM's and the driver's code paged in, megabytes; several more with a
# cold shader cache, which also keeps a zstd-compressed copy), and the heap takes the screen's texts and glyph
# pages. From SETTLE seconds after the screen appears the anonymous memory (heap, allocator arenas, the
# driver's buffers) changed by nothing in every run; the file-backed pages of libraries are not counted, as
# the kernel pages them in and out as it pleases and a leak cannot hide there.
SETTLE = 20.0
# Watched long enough that a leak of a megabyte in ten minutes (a hundred bytes per frame at 60 frames a second
# would be 350 KiB a minute) shows well above the bound.
WATCH = 180.0
STEP = 15.0
# Room for the allocator to take one step of its own (a heap extension of 128 KiB, the mmap threshold the
# intro sets) while a leak of 100 KiB a minute over WATCH still fails.
BOUND_KIB = 200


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
