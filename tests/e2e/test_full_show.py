"""The whole show, end to end: the built intro in a window, screenshots at cue times, the audio it really played."""

import json
import os
import subprocess
import time
import unittest

from harness import Desktop, IntroRun

BEAT = 60.0 / 102.0
HAND_OFF = 4.0  # seconds of jingle before the soundtrack starts
DARK_BLUE = (0, 8, 47)
ASSETS = os.environ.get("VIMBRA_ASSET_DIR", "")
WAVE_CHECK = os.environ.get("VIMBRA_WAVE_CHECK", "")


def lit(rgb):
    return max(rgb) > 100


def coloured(rgb):
    """A saturated colour: a rainbow glyph or a bar, not white, black or the background."""
    return max(rgb) - min(rgb) > 120


def white(rgb):
    return min(rgb) > 200


class Screen:
    """Screenshots of the intro window, in the logical 800 x 600 coordinates of the show."""

    def __init__(self, desktop, window):
        self.desktop = desktop
        self.origin = desktop.geometry(window)[:2]

    def grab(self):
        shot = self.desktop.screenshot()
        return shot, self

    def count(self, shot, box, predicate):
        x, y = self.origin
        left, top, w, h = box
        return shot.count((left + x, top + y, w, h), predicate)


def beats(b):
    return HAND_OFF + b * BEAT


def load_cues():
    """The shared cue table, as (name, seconds after the first frame, checks as (box, predicate, min, max))."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cues.json")) as f:
        table = json.load(f)["cues"]
    tests = {"lit": lit, "white": white, "coloured": coloured}
    return [(cue["name"], cue["at"] if cue["clock"] == "jingle" else beats(cue["at"]),
             [(tuple(c["box"]), tests[c["test"]], c["min"], c["max"]) for c in cue["checks"]]) for cue in table]


CUES = load_cues()


class FullShow(unittest.TestCase):
    def test_the_show_plays_in_picture_and_sound_and_ends_on_escape(self):
        with Desktop() as desktop:
            recording = os.path.join(desktop.tmp, "played.wav")
            conf = os.path.join(desktop.tmp, "alsoft.conf")
            with open(conf, "w") as f:
                f.write("[general]\nfrequency = 44100\nchannels = stereo\nsample-type = int16\n"
                        "[wave]\nfile = %s\n" % recording)
            run = IntroRun(desktop, {"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": conf})
            self.addCleanup(run.close)
            run.answer_prompt("Window")
            window = run.intro_window()
            self.assertIsNotNone(window, "no intro window")
            screen = Screen(desktop, window)

            start = self.wait_for_first_letter(screen)
            failures = []
            for name, at, checks in CUES:
                self.sleep_until(start + at)
                shot, _ = screen.grab()
                for box, predicate, low, high in checks:
                    n = screen.count(shot, box, predicate)
                    if n < low or (high is not None and n > high):
                        failures.append("%s: %d pixels %s in %s" % (name, n, predicate.__name__, box))

            # Greetings (the table's last cue): dark blue everywhere.
            self.sleep_until(start + beats(54.3))
            shot, _ = screen.grab()
            self.expect_background(screen, shot, DARK_BLUE, failures, "greetings")

            # The invitation screen after the soundtrack's end, and it stays.
            self.sleep_until(start + HAND_OFF + 33.0 + 1.5)
            shot, _ = screen.grab()
            self.expect_background(screen, shot, DARK_BLUE, failures, "invitation")
            for box, what in (((210, 100, 380, 50), "heading"), ((50, 200, 700, 250), "body")):
                if screen.count(shot, box, white) < 100:
                    failures.append("invitation: no %s" % what)
            time.sleep(1.5)
            self.assertIsNone(run.proc.poll(), "the intro ended on its own")

            run.key("Escape")
            self.assertEqual(run.wait(10), 0)
            self.assertEqual(failures, [])

            check = subprocess.run([WAVE_CHECK, recording, os.path.join(ASSETS, "jingle.flac"),
                                    os.path.join(ASSETS, "soundtrack.flac")], capture_output=True, text=True)
            print(check.stdout)
            self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def wait_for_first_letter(self, screen):
        """The moment the first question letter shows: the first frame, give or take a screenshot."""
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            before = time.monotonic()
            shot, _ = screen.grab()
            if screen.count(shot, (100, 200, 20, 40), lit) > 10:
                return before
        self.fail("the question never started")

    @staticmethod
    def sleep_until(moment):
        delay = moment - time.monotonic()
        if delay > 0:
            time.sleep(delay)

    @staticmethod
    def expect_background(screen, shot, colour, failures, name):
        for x, y in ((5, 5), (795, 5), (5, 595), (795, 595)):
            box = (x, y, 1, 1)
            if screen.count(shot, box, lambda rgb: tuple(rgb) == colour) != 1:
                failures.append("%s: background at (%d, %d) is not %s" % (name, x, y, colour))


if __name__ == "__main__":
    unittest.main()
