"""The built web page in another engine than Chromium (VIMBRA_WEB_ENGINE: firefox or webkit), each driven by its own
automation, held to the checks the Chromium run makes: the prompt, the whole show at the cue table's moments and
then the invitation, the sound the page played, F, Escape and Exit."""

import os
import unittest

from cases import PageCase, PromptCases, ShowKeyCases
from show import watch_show
from webpage import CanvasScreen

from test_page import ADDRESS_LINE, PAGE, setUpModule  # noqa: F401 (the release unpacked once for the module)

ENGINES = {"firefox": ("firefox", "FirefoxVisit"), "webkit": ("webkit", "WebKitVisit")}
ENGINE = os.environ.get("VIMBRA_WEB_ENGINE", "")
if ENGINE not in ENGINES:
    raise RuntimeError("VIMBRA_WEB_ENGINE names no engine of %s: %r" % (sorted(ENGINES), ENGINE))
VISIT = getattr(__import__(ENGINES[ENGINE][0]), ENGINES[ENGINE][1])


class EngineCase(PageCase):
    page = PAGE
    visit_kind = VISIT


class Prompt(EngineCase, PromptCases, unittest.TestCase):
    pass


class Keys(EngineCase, unittest.TestCase):
    def test_escape_ends_the_show_and_its_sound(self):
        ShowKeyCases.test_escape_ends_the_show_and_its_sound(self)


class WholeShow(EngineCase, unittest.TestCase):
    def test_the_whole_show_in_a_window_in_picture_and_exact_sound(self):
        visit = self.visit()
        self.begin(visit, "window")
        box = visit.tab.box("#screen")
        self.assertEqual(box[2:], (800, 600))
        failures, seen = watch_show(CanvasScreen(visit))
        print("\n".join(seen))
        self.assertEqual(visit.tab.state(), "playing")
        self.assertEqual(failures, [])
        self.check_sound(visit)
        self.check_event_page(visit, (box[0] + ADDRESS_LINE[0], box[1] + ADDRESS_LINE[1]))
        visit.tab.key("Escape")
        visit.wait_state("ended", timeout=10)
        self.assert_one_line(visit)
        self.assertEqual(visit.exceptions(), [])


if __name__ == "__main__":
    unittest.main()
