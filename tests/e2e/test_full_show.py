"""The whole show, end to end: the built intro in a window, screenshots at cue times, the audio it really played."""

import os
import subprocess
import unittest

from support.harness import Desktop, IntroRun, wave_output
from support.show import Screen, watch_show

ASSETS = os.environ.get("VIMBRA_ASSET_DIR", "")
WAVE_CHECK = os.environ.get("VIMBRA_WAVE_CHECK", "")


class FullShow(unittest.TestCase):
    def test_the_show_plays_in_picture_and_sound_and_ends_on_escape(self):
        with Desktop() as desktop:
            recording = os.path.join(desktop.tmp, "played.wav")
            run = IntroRun(desktop, wave_output(desktop, recording))
            self.addCleanup(run.close)
            run.answer_prompt("Window")
            window = run.intro_window()
            screen = Screen(desktop, window)
            self.assertTrue(screen.wait_for_start(), "the question's letters were not seen coming")

            failures, seen = watch_show(screen)
            print("\n".join(seen))
            self.assertIsNone(run.proc.poll(), "the intro ended on its own")

            run.key("Escape")
            self.assertEqual(run.wait(10), 0)
            self.assertEqual(failures, [])

            check = subprocess.run([WAVE_CHECK, recording, os.path.join(ASSETS, "jingle.flac"),
                                    os.path.join(ASSETS, "soundtrack.flac")], capture_output=True, text=True)
            print(check.stdout)
            self.assertEqual(check.returncode, 0, check.stdout + check.stderr)


if __name__ == "__main__":
    unittest.main()
