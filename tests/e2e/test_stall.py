"""A show held up from outside across the soundtrack's end still reaches its invitation screen."""

import os
import signal
import time
import unittest

from support import countdown, show
from support.harness import Desktop, IntroRun, wait_until

SCROLLER = next(cue for cue in show.CUES if cue[2] == "Scroller")


class HeldUpDisplay(unittest.TestCase):
    def test_a_display_server_stalled_across_the_soundtracks_end_still_ends_on_the_invitation(self):
        with Desktop() as desktop:
            run = IntroRun(desktop)
            self.addCleanup(run.close)
            run.answer_prompt("Window")
            window = run.intro_window()
            screen = show.Screen(desktop, window)
            self.assertTrue(screen.wait_for_start(), "the question's letters were not seen coming")

            # Stop the X server once the scroller is seen, before the raster bars, and hold it past the track's end.
            name, at, _, checks = SCROLLER
            when, wrong = screen.wait_for(at, show.LATE,
                                          lambda shot: show.cue_problems(screen, shot, checks))
            self.assertEqual(wrong, [], "%s, until show time %.2f s" % (name, when[1]))
            xvfb = desktop.procs[0]
            os.kill(xvfb.pid, signal.SIGSTOP)
            try:
                time.sleep(max(0.0, screen.start[1] + show.HAND_OFF + show.SOUNDTRACK + 1.0
                               - time.monotonic()))
            finally:
                os.kill(xvfb.pid, signal.SIGCONT)

            def invitation():
                shot = desktop.screenshot()
                box = countdown.dark_blue_client(shot)
                # The invitation's heading starts left of where the greetings heading does.
                return box and shot.count(countdown.offset(show.INVITATION_HEADING_START, box),
                                          lambda p: p != show.DARK_BLUE) > 50

            self.assertTrue(wait_until(invitation, 10.0, interval=0.3),
                            "the invitation screen never came after the stall")
            self.assertIsNone(run.proc.poll(), "the intro ended on its own")
            run.key("Escape")
            self.assertEqual(run.wait(10), 0)


if __name__ == "__main__":
    unittest.main()
