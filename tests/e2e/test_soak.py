"""Abuse: a storm of input during the whole show."""

import random
import subprocess
import time
import unittest

from support.harness import Desktop, IntroRun, wait_until
from support.show import DARK_BLUE, INVITATION_HEADING, INVITATION_HEADING_START, SHOW_LENGTH

BLACK = (0, 0, 0)
# Keys a restless viewer might hit; F opens the browser and Escape quits, so neither is among them.
STORM_KEYS = ["a", "b", "q", "x", "space", "Return", "Tab", "Up", "Down", "Left", "Right", "1", "9", "BackSpace",
              "Page_Up", "Home", "g", "o", "z", "period"]
SIZES = [(1, 1), (3, 200), (200, 2), (40, 30), (1280, 700), (640, 480), (333, 777), (1000, 600)]


class Soak(unittest.TestCase):
    def start(self, desktop):
        run = IntroRun(desktop)
        self.addCleanup(run.close)
        run.answer_prompt("Window")
        window = run.intro_window()
        return run, window

    def test_a_storm_of_input_neither_breaks_nor_stops_the_show(self):
        rng = random.Random(2021)
        with Desktop() as desktop:
            run, window = self.start(desktop)
            other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "another application"], env=desktop.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(other.kill)
            other_window = desktop.find_window("xmessage")
            began = time.monotonic()

            while time.monotonic() - began < SHOW_LENGTH - 6.0:
                action = rng.random()
                if action < 0.45:
                    desktop.xdotool("key", "--window", window, rng.choice(STORM_KEYS), check=False)
                    desktop.xdotool("key", rng.choice(STORM_KEYS), check=False)
                elif action < 0.7:
                    desktop.xdotool("mousemove", str(rng.randrange(1280)), str(rng.randrange(720)), check=False)
                elif action < 0.85:
                    w, h = rng.choice(SIZES)
                    desktop.xdotool("windowsize", window, str(w), str(h), check=False)
                elif other_window:
                    desktop.xdotool("windowactivate", rng.choice([window, other_window]), check=False)
                time.sleep(rng.uniform(0.0, 0.05))
                self.assertIsNone(run.proc.poll(), "the intro died during the storm: " + run.stderr())

            # A wide window: the picture stays 4:3 in the middle, the bars take the clear colour.
            desktop.xdotool("windowactivate", window, check=False)
            desktop.xdotool("windowsize", window, "1000", "600")
            size = wait_until(lambda: desktop.geometry(window)[2:] == (1000, 600) and desktop.geometry(window), 10.0)
            self.assertTrue(size, "the window never took the size 1000 x 600: %s" % (desktop.geometry(window),))
            x, y, _, _ = size
            # Until the greetings (some 5 s away) for a frame drawn at the new size.
            self.assertEqual(self.wait_bars((x, y), desktop, BLACK, 3.0), [], "before the greetings")

            # The greetings and then the invitation screen still come.
            self.assertEqual(self.wait_bars((x, y), desktop, DARK_BLUE, SHOW_LENGTH + 10.0 - (time.monotonic() - began),
                                            invitation=True), [], "on the invitation screen")
            self.assertIsNone(run.proc.poll(), "the intro ended on its own")

            run.key("Escape")
            self.assertEqual(run.wait(10), 0)
            self.assertNotIn("Sanitizer", run.stderr())

    @staticmethod
    def wait_bars(origin, desktop, colour, timeout, invitation=False):
        """Waits for a picture whose side bars are all colour and whose middle is drawn on; with invitation, the
        invitation screen's heading too. What was wrong with the last screenshot, or nothing."""
        x, y = origin

        def view(box):
            return (x + 100 + box[0], y + box[1]) + tuple(box[2:])

        def problems():
            shot = desktop.screenshot()
            wrong = []
            for box in ((x, y, 100, 600), (x + 900, y, 100, 600)):
                off = shot.count(box, lambda rgb: tuple(rgb) != colour)
                if off:
                    wrong.append("%d pixels not %s in the bar %s" % (off, colour, box))
            if not shot.count((x + 100, y, 800, 600), lambda rgb: tuple(rgb) != colour):
                wrong.append("nothing drawn in the picture")
            # The heading "YOU ARE INVITED", past 100 units of bar at scale 1. Its first letters stand left of
            # where the greetings heading begins.
            if invitation and (shot.count(view(INVITATION_HEADING), lambda rgb: min(rgb) > 200) <= 100 or
                               shot.count(view(INVITATION_HEADING_START), lambda rgb: tuple(rgb) != colour) <= 50):
                wrong.append("no invitation heading")
            return wrong

        last = []
        wait_until(lambda: last.append(problems()) or not last[-1], timeout, interval=0.1)
        return last[-1]


if __name__ == "__main__":
    unittest.main()
