"""A show stopped as a whole for 3 s during the soundtrack and let go on goes on with its music."""

import unittest

from support.pause import STOPPED_LINE, invitation_moment, paused_linux_show
from support.show import HAND_OFF, SOUNDTRACK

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


if __name__ == "__main__":
    unittest.main()
