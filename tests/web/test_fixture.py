"""The browser driver and the sound recorder proven on the stand-in page, whose sound and picture are known: every
behaviour the built page is held to, and the recording exact to the sample, also with the machine under load."""

import os
import unittest

from cases import FailureCases, Page, PageCase, PromptCases, ShowKeyCases
from recording import tone
from support.numbers import CANVAS
from support.show import DARK_BLUE, lit
from support.sound import RATE
from webpage import CanvasDesktop

FIXTURE = Page(os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures"),
               tone(132300, 331, 557), tone(RATE, 211, 743), 1.0, "https://vimbra2021.example/")


class Prompt(PromptCases, unittest.TestCase):
    page = FIXTURE


class Keys(ShowKeyCases, unittest.TestCase):
    page = FIXTURE


class Failures(FailureCases, unittest.TestCase):
    page = FIXTURE


class Show(PageCase, unittest.TestCase):
    page = FIXTURE

    def test_picture_sound_and_the_event_page(self):
        for busy in (0, 3):
            with self.subTest(busy_processes=busy):
                visit = self.visit()
                visit.load_machine(busy)
                self.begin(visit, "window")
                box = visit.tab.box(CANVAS)
                self.assertEqual(box[2:], (800, 600))
                screen = CanvasDesktop(visit.tab, box)
                shot = screen.screenshot()
                self.assertGreater(shot.count((100, 200, 20, 40), lit), 10)
                self.assertEqual(shot.pixel(5, 5), DARK_BLUE)
                self.check_sound(visit)
                # The address line appears with the end of the sound.
                self.assertEqual(screen.screenshot().count((257, 431, 20, 21), lit), 20 * 21)
                self.check_event_page(visit, (box[0] + 300, box[1] + 440))
                visit.close()


if __name__ == "__main__":
    unittest.main()
