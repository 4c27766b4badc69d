"""The built web page in another engine than Chromium (VIMBRA_WEB_ENGINE: firefox or webkit), each driven by its own
automation, held to the checks the Chromium run makes: the prompt, the whole show at the cue table's moments and
then the invitation, the sound the page played, F, Escape and Exit."""

import os
import unittest

from cases import PageCase, PromptCases, ShowKeyCases
from support.numbers import CANVAS
from support.show import watch_show
from support.sound import RATE, check_correlated
from webpage import TAP_DELAY, CanvasScreen

from test_page import ADDRESS_LINE, PAGE, setUpModule  # noqa: F401 (the release unpacked once for the module)

ENGINES = {"firefox": ("firefox", "FirefoxVisit"), "webkit": ("webkit", "WebKitVisit")}
ENGINE = os.environ.get("VIMBRA_WEB_ENGINE", "")
if ENGINE not in ENGINES:
    raise RuntimeError("VIMBRA_WEB_ENGINE names no engine of %s: %r" % (sorted(ENGINES), ENGINE))
VISIT = getattr(__import__(ENGINES[ENGINE][0]), ENGINES[ENGINE][1])
# A context at 48000 Hz whatever the page asks, as some phones run theirs.
RATE_48000 = """
(() => {
    const Recorded = window.AudioContext;
    window.AudioContext = class extends Recorded {
        constructor(options) { super(Object.assign({}, options, {sampleRate: 48000})); }
    };
})();
"""


class EngineCase(PageCase):
    page = PAGE
    visit_kind = VISIT

    def check_sound_at_its_rate(self, visit):
        """The tracks exactly where the context runs at theirs; at another rate, resampled by the browser, in
        correlated blocks, each track from where it was started."""
        rate = visit.audio()["contexts"][0][1]
        if rate == RATE:
            self.check_sound(visit)
            return
        self.wait_in_show(visit, "window.__vimbraAudio.showTime() > %f" % (self.page.seconds() + TAP_DELAY + 1.3),
                          self.page.seconds() + 60)
        recording = visit.recording.fetch()
        starts = visit.audio()["starts"]
        self.assertEqual([(s["offset"], s["rate"]) for s in starts], [(0, RATE)] * 2, starts)
        tracks = [(s["when"] + TAP_DELAY, track) for s, track in zip(starts, (self.page.first, self.page.second))]
        problem, found = check_correlated(recording.data(), recording.first_frame(), rate, tracks)
        print("sound at %d Hz: %s" % (rate, found))
        self.assertIsNone(problem, found)


class Prompt(EngineCase, PromptCases, unittest.TestCase):
    pass


class Keys(EngineCase, unittest.TestCase):
    def test_escape_ends_the_show_and_its_sound(self):
        ShowKeyCases.test_escape_ends_the_show_and_its_sound(self)


class WholeShow(EngineCase, unittest.TestCase):
    def test_the_whole_show_in_a_window_in_picture_and_exact_sound(self):
        visit = self.visit()
        self.begin(visit, "window")
        box = visit.tab.box(CANVAS)
        self.assertEqual(box[2:], (800, 600))
        failures, seen = watch_show(CanvasScreen(visit))
        print("\n".join(seen))
        self.assertEqual(visit.tab.state(), "playing")
        self.assertEqual(failures, [])
        self.check_sound_at_its_rate(visit)
        self.check_event_page(visit, (box[0] + ADDRESS_LINE[0], box[1] + ADDRESS_LINE[1]))
        visit.tab.key("Escape")
        visit.wait_state("ended", timeout=10)
        self.assert_one_line(visit)
        self.assertEqual(visit.exceptions(), [])


class OtherRate(EngineCase, unittest.TestCase):
    def test_the_sound_of_a_48000_hz_context_in_correlated_blocks(self):
        visit = self.visit([RATE_48000])
        self.begin(visit, "window")
        self.assertEqual([rate for _, rate in visit.audio()["contexts"]], [48000])
        self.check_sound_at_its_rate(visit)


if __name__ == "__main__":
    unittest.main()
