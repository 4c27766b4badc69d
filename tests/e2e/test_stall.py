"""A show held up from outside across the soundtrack's end still reaches its invitation screen."""

import os
import signal
import time
import unittest

import test_countdown
from harness import Desktop, IntroRun

BEAT = 60.0 / 102.0
HAND_OFF = 4.0
SOUNDTRACK = 32.95


class HeldUpDisplay(unittest.TestCase):
    def test_a_display_server_stalled_across_the_soundtracks_end_still_ends_on_the_invitation(self):
        with Desktop() as desktop:
            run = IntroRun(desktop)
            self.addCleanup(run.close)
            run.answer_prompt("Window")
            self.assertIsNotNone(run.intro_window(), "no intro window")
            shown = time.monotonic()

            # Stop the X server in the scroller, just before the raster bars, and hold it past the track's end.
            time.sleep(max(0.0, shown + HAND_OFF + 51.0 * BEAT - time.monotonic()))
            xvfb = desktop.procs[0]
            os.kill(xvfb.pid, signal.SIGSTOP)
            try:
                time.sleep(max(0.0, shown + HAND_OFF + SOUNDTRACK + 1.0 - time.monotonic()))
            finally:
                os.kill(xvfb.pid, signal.SIGCONT)

            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                shot = desktop.screenshot()
                box = test_countdown.dark_blue_client(shot)
                # The invitation's heading starts left of where the greetings heading does.
                if box and shot.count((box[0] + 211, box[1] + 108, 38, 34), lambda p: p != (0, 8, 47)) > 50:
                    break
                time.sleep(0.3)
            else:
                self.fail("the invitation screen never came after the stall")
            self.assertIsNone(run.proc.poll(), "the intro ended on its own")
            run.key("Escape")
            self.assertEqual(run.wait(10), 0)


if __name__ == "__main__":
    unittest.main()
