"""Behaviours every page with the intro's contract must show, run against the stand-in fixture page (which proves
the driver and the recorder) and against the built page. A test module binds them to a page by subclassing with
`page` set."""

import time

from support.numbers import CANVAS
from support.show import lit
from support.sound import FRAME, RATE, check_sequence
from webpage import NO_WEB_AUDIO, NO_WEBGL, TAP_DELAY, Visit

BLACK = (0, 0, 0)
# How much later than the frame that sees the hand-over's moment the second track may start: a track started now
# begins with the next block the audio thread renders, which may run some blocks ahead of the page's clock.
HAND_OVER_SLACK = 0.1


class Page:
    """A page folder and what it plays: the first track's samples handed over hand_off seconds in to the second's."""

    def __init__(self, folder, first, second, hand_off, event_url):
        self.folder, self.first, self.second, self.hand_off = folder, first, second, hand_off
        self.event_url = event_url

    def seconds(self):
        """How long the sound lasts from the first track's start."""
        return self.hand_off + len(self.second) / FRAME / RATE


class PageCase:
    page = None
    visit_kind = Visit  # the engine's visit: Chromium's here, tests/web/firefox.py's or webkit.py's

    def visit(self, scripts=(), size=(1280, 720), browser_args=(), **options):
        # Command-line switches are Chromium's own: asked of another engine, its visit refuses them; so are
        # options (a device, an address) that are None.
        extra = {name: value for name, value in options.items() if value is not None}
        if browser_args:
            extra["browser_args"] = browser_args
        visit = self.visit_kind(self.page.folder, scripts, size, **extra)
        self.addCleanup(visit.close)
        return visit

    def begin(self, visit, choice):
        """Waits for the prompt, clicks a button as a user would and waits until the show is on."""
        visit.wait_state("prompt")
        visit.tab.click("#" + choice)
        visit.wait_state("playing", timeout=30)
        # The show's clock starts with the first track's start, once the context runs.
        visit.tab.wait_for("window.__vimbraAudio.starts.length > 0", 30)

    def assert_one_line(self, visit):
        message = visit.message()
        self.assertTrue(message and message.strip(), "no message shown: %r" % message)
        self.assertNotIn("\n", message.strip())

    def wait_in_show(self, visit, expression, timeout):
        """Waits for expression while the show plays: a page that leaves the show meanwhile (its music made too
        slowly, say) fails the wait at once, with its line."""
        try:
            visit.tab.wait_for("(%s) || document.body.dataset.state !== 'playing'" % expression, timeout)
        except AssertionError as error:
            raise AssertionError("%s; state %r, message %r" % (error, visit.tab.state(), visit.message()))
        state = visit.tab.state()
        if state != "playing":
            self.fail("the page left the show (%s) waiting for %s: %r; audio %r" % (
                state, expression, visit.message(), visit.audio()))

    def check_event_page(self, visit, address_line):
        """F opens the event page in one new tab per press, and so does a click on the address line at
        address_line (x, y in the page's CSS pixels)."""
        url = self.page.event_url
        visit.tab.key("f")
        self.assertEqual(visit.wait_for_tabs(1), [url])
        visit.tab.key("f")
        self.assertEqual(visit.wait_for_tabs(2), [url] * 2)
        visit.tab.click_at(*address_line)
        self.assertEqual(visit.wait_for_tabs(3), [url] * 3)
        self.assertEqual(visit.tab.state(), "playing")

    def check_sound(self, visit):
        """The recording, once it holds a second past the second track's end: the tracks exactly, then silence."""
        audio = visit.audio()
        self.assertEqual([rate for _, rate in audio["contexts"]], [RATE], "the page's AudioContexts: %r" % audio)
        self.assertEqual(audio["errors"], [], "the recorder did not load")
        # The hand-over comes in the first frame that sees its moment: by then, give or take the start of a sound.
        hand_off = self.page.hand_off
        self.wait_in_show(visit, "window.__vimbraAudio.showTime() > %f" % (hand_off + 0.5), hand_off + 60)
        seen = visit.tab.evaluate("window.__vimbraAudio.frames.map(f => f[1]).find(t => t >= %f)" % hand_off)
        self.assertIsNotNone(seen, "no animation frame saw the hand-over's moment")
        # Then a second of silence after the second track, heard through the recorder's delay line.
        self.wait_in_show(visit, "window.__vimbraAudio.showTime() > %f" % (
            seen + HAND_OVER_SLACK + len(self.page.second) / FRAME / RATE + TAP_DELAY + 1.3), self.page.seconds() + 60)
        recording = visit.recording.fetch()
        audio = visit.audio()
        # The recorder hears the sound through a delay line: it must have joined before the first sound came out.
        self.assertLess(audio["readyAt"], audio["starts"][0]["when"] + TAP_DELAY, "the recorder joined late: %r" % audio)
        self.assertEqual(recording.inexact, 0, "samples that are not the tracks' 16-bit values")
        problem, found = check_sequence(recording.data(), self.page.first, self.page.second, self.page.hand_off,
                                        seen + HAND_OVER_SLACK)
        print("sound: %s; the first frame to see %.2f s saw %.4f s; frames left out of the rendering as silent: %r;"
              " samples a hair off a 16-bit step: %d" % (found, self.page.hand_off, seen, recording.gaps,
                                                         recording.rounded))
        self.assertIsNone(problem, found)


class PromptCases(PageCase):
    def test_the_prompt_asks_which_with_window_focused_and_nothing_playing(self):
        visit = self.visit()
        visit.wait_state("prompt")
        prompt = visit.tab.evaluate(
            "(() => { const p = document.getElementById('prompt');"
            " return {text: p.innerText, buttons: [...p.querySelectorAll('button')].map(b => [b.id, b.innerText]),"
            " focused: document.activeElement && document.activeElement.id}; })()")
        self.assertIn("Which?", prompt["text"])
        self.assertEqual(prompt["buttons"], [["fullscreen", "Fullscreen"], ["window", "Window"], ["exit", "Exit"]])
        self.assertEqual(prompt["focused"], "window")
        self.assertTrue(visit.visible("#prompt"))
        states = visit.tab.evaluate("window.__vimbraStates")
        self.assertEqual(states[0][:2], ["loading", True], "the download's progress at first: %r" % states)
        self.assertEqual(states[-1][0], "prompt")

        # A page may not play before a click: given time, nothing starts and every context stays suspended.
        time.sleep(1.5)
        audio = visit.audio()
        self.assertEqual(audio["starts"], [])
        self.assertTrue(all(state == "suspended" for state, _ in audio["contexts"]), audio)
        recording = visit.recording.fetch()
        self.assertFalse(recording.data().strip(b"\0"), "the recorder heard something")

    def test_enter_picks_the_window(self):
        visit = self.visit()
        visit.wait_state("prompt")
        visit.tab.key("Enter")
        visit.wait_state("playing")
        self.assertEqual(visit.tab.box(CANVAS)[2:], (800, 600))
        visit.tab.wait_for("window.__vimbraAudio.contexts.some(c => c.state === 'running')", 10)

    def test_exit_plays_nothing_and_again_offers_the_prompt(self):
        visit = self.visit()
        visit.wait_state("prompt")
        visit.tab.click("#exit")
        visit.wait_state("exited")
        self.assert_one_line(visit)
        self.assertFalse(visit.visible(CANVAS), "the canvas is on screen after Exit")
        time.sleep(1.0)
        audio = visit.audio()
        self.assertEqual(audio["starts"], [])
        self.assertFalse(visit.recording.fetch().data().strip(b"\0"), "the recorder heard something")
        self.assertTrue(visit.visible("#again"))
        visit.tab.click("#again")
        visit.wait_state("prompt")
        self.assertEqual(visit.tab.evaluate("document.activeElement.id"), "window")


class ShowKeyCases(PageCase):
    def test_escape_ends_the_show_and_its_sound(self):
        visit = self.visit()
        self.begin(visit, "window")
        # Into the sound, so there is something to stop.
        visit.tab.wait_for("window.__vimbraAudio.showTime() > 0.8", 20)
        visit.tab.key("Escape")
        visit.wait_state("ended", timeout=10)
        self.assert_one_line(visit)
        # From the moment the page says the show ended, and a tenth of a second for the stop to take.
        silent, found = visit.silent_after(visit.state_frame("ended") + 4410)
        self.assertTrue(silent, found)
        self.assertTrue(visit.visible("#again"))
        visit.tab.click("#again")
        visit.wait_state("prompt")

    def test_fullscreen_letterboxes_the_picture_in_a_wide_screen(self):
        visit = self.visit(size=(1280, 720))
        self.begin(visit, "fullscreen")
        visit.tab.wait_for("document.fullscreenElement && document.fullscreenElement.id === 'screen'", 10)
        # 1280 x 720 holds the 4:3 picture at 960 x 720, 1.2 times, with bars of 160 on each side.
        letter = (160 + 100 * 1.2, 200 * 1.2, 20 * 1.2, 40 * 1.2)
        letter = tuple(int(v) for v in letter)
        deadline = time.monotonic() + 20
        while True:
            shot = visit.tab.screenshot()
            if shot.count(letter, lit) > 10 or time.monotonic() > deadline:
                break
        self.assertEqual((shot.width, shot.height), (1280, 720))
        self.assertGreater(shot.count(letter, lit), 10, "no first letter where the letterbox puts it")
        for bar in ((0, 0, 160, 720), (1120, 0, 160, 720)):
            self.assertEqual(shot.count(bar, lambda rgb: rgb != BLACK), 0, "the bar %r is not black" % (bar,))
        # The browser takes the first Escape to leave fullscreen, and the show goes on in the window, drawn at the
        # window's size again; the next Escape reaches the page and ends it.
        visit.tab.key("Escape")
        visit.tab.wait_for("!document.fullscreenElement", 10)
        visit.tab.wait_for("document.getElementById('screen').width === 800", 10)
        self.assertEqual(visit.tab.evaluate("document.getElementById('screen').height"), 600)
        self.assertEqual(visit.tab.evaluate("document.body.dataset.state"), "playing")
        self.assertEqual(visit.tab.box(CANVAS)[2:], (800, 600))
        visit.tab.key("Escape")
        visit.wait_state("ended", timeout=10)


FAILURES = [("without Web Audio", NO_WEB_AUDIO), ("without WebGL", NO_WEBGL)]


class FailureCases(PageCase):
    def test_a_browser_that_cannot_play_gets_one_line_and_no_canvas(self):
        for name, script in FAILURES:
            with self.subTest(name):
                visit = self.visit([script])
                # The page may find out at once or when asked to play.
                if visit.wait_state("prompt", "failed") == "prompt":
                    visit.tab.click("#window")
                visit.wait_state("failed", timeout=20)
                self.assert_one_line(visit)
                self.assertFalse(visit.visible(CANVAS), "a canvas stays on screen")
                self.assertFalse(visit.visible("#prompt"))
                visit.close()
