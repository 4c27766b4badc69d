"""The invitation's countdown follows the wall clock: the built intro under a faked clock a day before the opening."""

import time
import unittest

from support.countdown import BODY_TOP, COUNT_COLUMN, DATE_LINE, LINE, OPENING, cell, dark_blue_client, offset
from support.harness import Desktop, IntroRun
from support.show import DARK_BLUE, INVITATION_HEADING_START

# How far behind the wall clock the frame on the screen may be when it is read.
STALE = 0.4


class Countdown(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop().__enter__()
        self.addCleanup(self.desktop.__exit__)
        # A whole-second offset: the faked clock ticks over with the real one, so the test knows each second's count.
        # The monotonic clock stays real: the frame limiter and the audio mixer run on it.
        self.offset = int(OPENING - 86400 - time.time())
        self.run_ = IntroRun(self.desktop, command_prefix=("faketime", "--exclude-monotonic", "-f", "%+d" % self.offset))
        self.addCleanup(self.run_.close)
        self.run_.answer_prompt("Window")

    def wait_for_invitation(self, timeout=70.0):
        """The window's client box once it shows the invitation."""
        self.run_.intro_window()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            shot = self.desktop.screenshot()
            box = dark_blue_client(shot)
            # The heading's first letters stand left of where the greetings heading begins.
            if box and shot.count(offset(INVITATION_HEADING_START, box), lambda p: p != DARK_BLUE) > 50:
                return box
            time.sleep(0.5)
        self.fail("the invitation screen did not appear")

    def capture(self):
        """A screenshot taken late in a real second and that second, or None if the grab ran into the next."""
        # On a busy machine the last frame drawn can lag the wall clock by more than a frame: one drawn up to
        # STALE seconds before the screenshot still shows its second.
        into = time.time() % 1.0
        if into < STALE:
            time.sleep(STALE - into)
        before = time.time()
        shot = self.desktop.screenshot()
        after = time.time()
        if int(before) != int(after) or before % 1.0 < STALE:
            return None
        return int(after), shot

    def test_number_falls_one_a_second_toward_the_opening(self):
        box = self.wait_for_invitation()
        shots = {}
        end = time.time() + 4
        while time.time() < end:
            taken = self.capture()
            if taken:
                shots.setdefault(taken[0], taken[1])
        self.assertGreaterEqual(len(shots), 3, "too few clean screenshots")

        # The date line's digits, drawn on the same grid, are the reference for reading the count.
        first = shots[min(shots)]
        reference = {}
        for column, character in enumerate(DATE_LINE):
            if character.isdigit():
                picture = cell(first, box, 1, column)
                self.assertEqual(reference.setdefault(character, picture), picture, "the grid is not exact")
        self.assertEqual(sorted(reference), list("012458"))

        def read(picture):
            return next((digit for digit, known in reference.items() if known == picture), "?")

        readable = 0
        for second, shot in sorted(shots.items()):
            expected = str(OPENING - (second + self.offset))
            self.assertEqual(len(expected), 5, "a day before the opening, the count has five digits")
            # Digits the date line shows must read as themselves; the others must look like none of them.
            masked = "".join(digit if digit in reference else "?" for digit in expected)
            shown = "".join(read(cell(shot, box, 2, COUNT_COLUMN + i)) for i in range(6))
            self.assertEqual(shown, masked + "?", "count %s expected at real second %d" % (expected, second))
            readable += 5 - masked.count("?")
        self.assertGreater(readable, len(shots))

        # From one second to the next only the countdown line changes.
        pictures = [shots[s].region(box) for s in sorted(shots)]
        for earlier, later in zip(pictures, pictures[1:]):
            rows = {i // (800 * 3) for i, (p, q) in enumerate(zip(earlier, later)) if p != q}
            self.assertTrue(rows, "the countdown stood still")
            self.assertTrue(rows <= set(range(BODY_TOP + 2 * LINE, BODY_TOP + 3 * LINE)), sorted(rows))

        self.run_.key("Escape")
        self.assertEqual(self.run_.wait(10), 0)
        self.assertNotIn("vimbra-invitation:", self.run_.stderr())


if __name__ == "__main__":
    unittest.main()
