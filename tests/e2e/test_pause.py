"""A show stopped as a whole for 3 s during the soundtrack and let go on goes on with its music."""

import time
import unittest

from support import countdown
from support.harness import Desktop, IntroRun, wait_until
from support.pause import STOPPED_LINE, hold, invitation_moment, paused_linux_show
from support.show import DARK_BLUE, HAND_OFF, INVITATION_HEADING_START, SHOW_LENGTH, SOUNDTRACK, Screen

# In the refusals, where a pause once ended the show on a silent invitation.
AT = 8.0
SECONDS = 3.0


class PausedShow(unittest.TestCase):
    def test_a_show_stopped_for_three_seconds_goes_on_with_its_music(self):
        result = paused_linux_show(AT, SECONDS)
        print("\n".join(result["seen"]))
        self.assertGreater(result["held"][0], SECONDS - 0.1)
        self.assertNotIn(STOPPED_LINE, "\n".join(result["lines"]))
        self.assertEqual(result["lines"], [])
        self.assertTrue(result["ran_to_escape"], "the intro ended on its own")
        self.assertEqual(result["status"], 0)
        # Every cue after the pause at its moment on the music's clock, then the invitation after the last note.
        self.assertEqual(result["failures"], [])
        self.assertGreaterEqual(invitation_moment(result["seen"]), HAND_OFF + SOUNDTRACK)
        status, report = result["sound"]
        self.assertEqual(status, 0, "the recording is not both tracks whole: " + report)

    def test_on_openal_null_output_the_invitation_comes_after_the_last_note(self):
        # The issue's own set-up, where the pause most often met the watch before the mixer moved: no recording,
        # so the show is dated by its first letters and the invitation looked for on the wall clock.
        with Desktop() as desktop:
            run = IntroRun(desktop)
            self.addCleanup(run.close)
            run.answer_prompt("Window")
            window = run.intro_window()
            screen = Screen(desktop, window)
            self.assertTrue(screen.wait_for_start(), "the question's letters were not seen coming")
            time.sleep(max(0.0, screen.start[1] + AT - time.monotonic()))
            held = hold(run.proc.pid, SECONDS)

            def invitation():
                shot = desktop.screenshot()
                box = countdown.dark_blue_client(shot)
                return box and shot.count(countdown.offset(INVITATION_HEADING_START, box),
                                          lambda p: p != DARK_BLUE) > 50

            # OpenAL Soft's null output makes up a pause, so its show ends on time; one that does not, later.
            self.assertTrue(wait_until(invitation, SHOW_LENGTH + held[1] + 5.0, interval=0.1), run.stderr())
            seen = time.monotonic() - screen.start[0]
            self.assertGreaterEqual(seen, SHOW_LENGTH, "the invitation came early, %.2f s into the show" % seen)
            self.assertLess(seen, SHOW_LENGTH + held[1] + 2.0)
            self.assertNotIn(STOPPED_LINE, run.stderr())
            self.assertIsNone(run.proc.poll(), "the intro ended on its own")
            run.key("Escape")
            self.assertEqual(run.wait(10), 0, run.stderr())


if __name__ == "__main__":
    unittest.main()
