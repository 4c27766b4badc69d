"""The built web page for the visitors an invitation link reaches beyond a desktop Chromium at 60 Hz: one table of
cases, each a browser set up as that visitor's (its screen, its audio, its drawing, its keys) and what the show
must still do there."""

import os
import time
import unittest

from cases import PageCase
from show import HAND_OFF, watch_show
from test_page import PAGE, setUpModule  # noqa: F401  the same release, unpacked once
from webpage import CanvasScreen

# Chromium's frame-rate limit off: hundreds of animation frames a second, as on a fast screen.
FAST_SCREEN = ("--disable-frame-rate-limit", "--disable-gpu-vsync")
# A browser that runs its audio at 48000 Hz whatever the page asks, as some phones do.
RATE_48000 = """
(() => {
    const Base = window.AudioContext;
    window.AudioContext = class extends Base {
        constructor(options) {
            super(Object.assign({}, options, {sampleRate: 48000}));
        }
    };
})();
"""
# Which event each window.open ran within: a tab opened outside the visitor's gesture is blocked by some browsers.
OPEN_LOG = """
(() => {
    const open = window.open;
    window.__vimbraOpens = [];
    window.open = function (...args) {
        window.__vimbraOpens.push(window.event ? window.event.type : null);
        return open.apply(this, args);
    };
})();
"""
# Kept: a lost context gives out no extension, so the one that restores it is taken while it lives.
CONTEXT = ("(window.__vimbraLose = window.__vimbraLose ||"
           " document.getElementById('screen').getContext('webgl').getExtension('WEBGL_lose_context'))")
# How many steps a second may show: the desktop's 60, and one for where a second's window cuts.
STEPS_PER_SECOND = 60


def steps(visit, since=0.0):
    """The animation frames from show time since on, and those of them that drew: (stamp in ms, show time)."""
    frames = [f for f in visit.tab.evaluate("window.__vimbraAudio.frames") if f[1] is not None and f[1] >= since]
    return frames, [f for f in frames if f[3]]


def most_in_a_second(stamps):
    """The most of the stamps (ms) that fall within any one second."""
    most, first = 0, 0
    for last, stamp in enumerate(stamps):
        while stamp - stamps[first] >= 1000.0:
            first += 1
        most = max(most, last - first + 1)
    return most


def watch_rest(case, visit, since):
    """The show's cues from show time since to the invitation after the whole soundtrack."""
    failures, seen = watch_show(CanvasScreen(visit), since)
    print("\n".join(seen))
    case.assertEqual(failures, [])
    case.assertEqual(visit.tab.state(), "playing")


def fast_screen(case, visit):
    case.begin(visit, "window")
    watch_rest(case, visit, 0.0)
    frames, drawn = steps(visit, 0.0)
    seconds = (frames[-1][0] - frames[0][0]) / 1000.0
    print("%d animation frames and %d steps in %.1f s" % (len(frames), len(drawn), seconds))
    # Frames that drew nothing are what a fast screen makes of the pace; without them the case proved nothing.
    case.assertGreater(len(frames), 1.3 * len(drawn), "the screen was not faster than the steps")
    case.assertLessEqual(most_in_a_second([f[0] for f in drawn]), STEPS_PER_SECOND + 1)


def paused_audio(case, visit):
    case.begin(visit, "window")
    visit.tab.wait_for("window.__vimbraAudio.showTime() > 3", 20)
    held = visit.tab.evaluate("Promise.all(window.__vimbraAudio.contexts.map(c => c.suspend()))"
                              ".then(() => window.__vimbraAudio.showTime())")
    time.sleep(3)
    # Held where the music stopped: no step drew, the page still plays, and says how to go on.
    frames, drawn = steps(visit, held)
    case.assertEqual(visit.tab.state(), "playing")
    case.assertLessEqual(len(drawn), 1, "the show went on without its music")
    case.assertGreater(len(frames), 60, "no animation frames came while the audio was suspended")
    case.assertTrue(visit.visible("#paused"), "nothing says the show is paused")
    # The visitor's tap is what lets a browser play again where it wants a gesture.
    visit.tab.click("#screen")
    visit.tab.wait_for("window.__vimbraAudio.contexts.every(c => c.state === 'running')", 5)
    watch_rest(case, visit, held + 0.5)
    case.assertFalse(visit.visible("#paused"), "the pause's line stays")
    case.check_sound(visit)


def lost_context(case, visit):
    case.begin(visit, "window")
    visit.tab.wait_for("window.__vimbraAudio.showTime() > %f" % (HAND_OFF + 4.0), 30)
    visit.tab.evaluate(CONTEXT + ".loseContext()")
    time.sleep(1)
    case.assertEqual(visit.tab.state(), "playing")
    visit.tab.evaluate(CONTEXT + ".restoreContext()")
    watch_rest(case, visit, visit.show_time() + 0.5)


def context_lost_for_good(case, visit):
    case.begin(visit, "window")
    visit.tab.wait_for("window.__vimbraAudio.showTime() > 2", 20)
    visit.tab.evaluate(CONTEXT + ".loseContext()")
    visit.wait_state("failed", timeout=15)
    case.assert_one_line(visit)
    silent, found = visit.silent_after(visit.state_frame("failed") + 4410)
    case.assertTrue(silent, found)


def ctrl_f(case, visit):
    case.begin(visit, "window")
    visit.tab.key("f", "Control")
    time.sleep(1.5)
    case.assertEqual(visit.opened_tabs(), {}, "Ctrl+F opened a tab")
    case.assertEqual(visit.tab.state(), "playing")
    # F alone does, from within its own key event.
    visit.tab.key("f")
    case.assertEqual(visit.wait_for_tabs(1), [case.page.event_url])
    case.assertEqual(visit.tab.evaluate("window.__vimbraOpens"), ["keydown"])


def rate_48000(case, visit):
    case.begin(visit, "window")
    case.assertEqual([rate for _, rate in visit.audio()["contexts"]], [48000])
    watch_rest(case, visit, 0.0)


class Visitor:
    def __init__(self, name, check, scripts=(), browser_args=(), size=(1280, 720)):
        self.name, self.check, self.scripts, self.browser_args, self.size = name, check, scripts, browser_args, size


VISITORS = [
    Visitor("a fast screen", fast_screen, browser_args=FAST_SCREEN),
    Visitor("the audio suspended for 3 s and resumed by a tap", paused_audio),
    Visitor("the drawing context lost and restored", lost_context),
    Visitor("the drawing context lost for good", context_lost_for_good),
    Visitor("Ctrl+F", ctrl_f, scripts=[OPEN_LOG]),
    Visitor("a 48000 Hz audio context", rate_48000, scripts=[RATE_48000]),
]
ONLY = os.environ.get("VIMBRA_VISITORS", "")


class Visitors(PageCase, unittest.TestCase):
    page = PAGE

    def test_every_visitor_gets_the_show(self):
        for visitor in VISITORS:
            if ONLY and ONLY not in visitor.name:
                continue
            with self.subTest(visitor.name):
                visit = self.visit(visitor.scripts, visitor.size, visitor.browser_args)
                try:
                    visitor.check(self, visit)
                    self.assertEqual(visit.exceptions(), [])
                finally:
                    visit.close()


if __name__ == "__main__":
    unittest.main()
