"""The visitors an invitation link reaches besides a desktop Chromium, one row each: a phone held upright and
turned, an error inside a frame, the page opened as a file, a slow mobile link. Each row sets up the device or
the page, then plays what that visitor does and checks what they get."""

import base64
import os

from cases import PageCase
from show import lit
from webpage import TAP_DELAY, Visit

PHONE = (390, 844, 3)  # CSS pixels and device pixels per CSS pixel of a common phone


def phone(width, height, ratio, landscape=False):
    """A device setup: a mobile viewport with touch, as Chromium emulates a phone."""

    def setup(tab):
        tab.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": True,
            "screenWidth": width, "screenHeight": height,
            "screenOrientation": {"type": "landscapePrimary" if landscape else "portraitPrimary",
                                  "angle": 90 if landscape else 0}})
        tab.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    return setup


def link(megabits, latency_ms):
    """A device setup: every download through a link of that speed and latency, as a mobile network gives."""

    def setup(tab):
        rate = megabits * 1e6 / 8
        tab.send("Network.enable")
        tab.send("Network.emulateNetworkConditions", {"offline": False, "latency": latency_ms,
                                                      "downloadThroughput": rate, "uploadThroughput": rate})

    return setup


# One drawing call made to throw, in the frame after the test asks for it.
THROW_IN_A_FRAME = """
(() => {
    for (const name of ['drawArrays', 'drawElements']) {
        const real = WebGLRenderingContext.prototype[name];
        WebGLRenderingContext.prototype[name] = function (...args) {
            if (window.__vimbraThrowOnce) {
                window.__vimbraThrowOnce = false;
                throw new Error('a drawing call failed on purpose');
            }
            return real.apply(this, args);
        };
    }
})();
"""
# Browsers without element fullscreen (Safari on an iPhone), and those that refuse it.
NO_FULLSCREEN = "delete Element.prototype.requestFullscreen;"
FULLSCREEN_REFUSED = """
Element.prototype.requestFullscreen = function () { return Promise.reject(new TypeError('refused')); };
"""


def tap(tab, selector):
    """A finger's tap in the middle of an element: the touch events, and the click the browser makes of them."""
    left, top, width, height = tab.box(selector)
    point = {"x": left + width / 2, "y": top + height / 2}
    tab.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
    tab.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


class VisitorCases(PageCase):
    def open(self, device=None, scripts=(), address=None, size=(1280, 720)):
        visit = Visit(self.page.folder, scripts, size, device=device, address=address)
        self.addCleanup(visit.close)
        return visit

    def check_fit(self, visit, width, height, ratio):
        """The canvas is the largest 4:3 box the width x height page holds, up to the show's 800 x 600, centred,
        and its drawing buffer is that box in device pixels."""
        left, top, box_width, box_height = visit.tab.box("#screen")
        expected = min(800.0, width, height * 4 / 3)
        self.assertAlmostEqual(box_width, expected, delta=0.5)
        self.assertAlmostEqual(box_height, expected * 3 / 4, delta=0.5)
        self.assertAlmostEqual(left, (width - box_width) / 2, delta=0.5)
        self.assertAlmostEqual(top, (height - box_height) / 2, delta=0.5)
        # The show refits from the next frame on.
        expected_buffer = [round(box_width * ratio), round(box_height * ratio)]
        visit.tab.wait_for("(() => { const c = document.getElementById('screen');"
                           " return Math.abs(c.width - %d) <= 1 && Math.abs(c.height - %d) <= 1; })()"
                           % tuple(expected_buffer), 10)

    def check_picture(self, visit):
        """The question's first letter drawn where the letterbox puts it in the buffer: the show fills the box."""
        visit.tab.wait_for("window.__vimbraAudio.showTime() > 0.6", 20)
        got = visit.tab.evaluate("window.__vimbraAudio.grab('#screen')")
        # The question holds until the jingle hands over, 4 s in.
        self.assertLess(got["after"], 4.0, "the question had gone by the time the picture was read")
        width, height = got["width"], got["height"]
        rgba = base64.b64decode(got["data"])
        # The 800 x 600 picture scaled to the buffer; the letter's box (100, 200, 20, 40) inside it.
        scale = min(width / 800, height / 600)
        left, top = (width - 800 * scale) / 2, (height - 600 * scale) / 2
        x0, y0 = int(left + 100 * scale), int(top + 200 * scale)
        x1, y1 = int(left + 120 * scale), int(top + 240 * scale)
        shown = sum(lit(tuple(rgba[(y * width + x) * 4:(y * width + x) * 4 + 3]))
                    for y in range(y0, y1) for x in range(x0, x1))
        self.assertGreater(shown, (x1 - x0) * (y1 - y0) // 20, "no first letter in the %dx%d buffer" % (width, height))

    def start_by_tap(self, visit):
        visit.wait_state("prompt")
        note = visit.tab.evaluate("document.getElementById('prompt').innerText")
        self.assertNotIn("Escape", note, "a touch screen is told of keys")
        self.assertIn("tap", note)
        tap(visit.tab, "#window")
        visit.wait_state("playing", timeout=30)
        visit.tab.wait_for("window.__vimbraAudio.starts.length > 0", 30)

    def end_by_tap(self, visit):
        self.assertTrue(visit.visible("#stop"), "no way to end the show by touch")
        tap(visit.tab, "#stop")
        visit.wait_state("ended", timeout=10)
        silent, found = visit.silent_after(visit.state_frame("ended") + 4410)
        self.assertTrue(silent, found)

    def test_a_phone_held_upright_plays_by_tap_fitted_and_sharp_and_ends_by_tap(self):
        width, height, ratio = PHONE
        visit = self.open(phone(width, height, ratio))
        self.start_by_tap(visit)
        self.check_fit(visit, width, height, ratio)
        self.check_picture(visit)
        # The recorder hears through its delay line: a second of the show is sound by now.
        visit.tab.wait_for("window.__vimbraAudio.showTime() > %f" % (1.0 + TAP_DELAY), 20)
        recording = visit.recording.fetch()
        self.assertTrue(recording.data().strip(b"\0"), "the phone's show is silent")
        self.end_by_tap(visit)

    def test_a_phone_turned_during_the_show_refits(self):
        width, height, ratio = PHONE
        visit = self.open(phone(width, height, ratio))
        self.start_by_tap(visit)
        self.check_fit(visit, width, height, ratio)
        phone(height, width, ratio, landscape=True)(visit.tab)
        self.check_fit(visit, height, width, ratio)
        self.check_picture(visit)
        self.assertEqual(visit.tab.state(), "playing")
        phone(width, height, ratio)(visit.tab)
        self.check_fit(visit, width, height, ratio)
        self.end_by_tap(visit)

    def test_an_error_inside_a_frame_stops_the_sound_and_says_so_in_one_line(self):
        visit = self.open(scripts=[THROW_IN_A_FRAME])
        self.begin(visit, "window")
        visit.tab.wait_for("window.__vimbraAudio.showTime() > 2.0", 20)
        visit.tab.evaluate("window.__vimbraThrowOnce = true")
        visit.wait_state("failed", timeout=10)
        self.assert_one_line(visit)
        self.assertIn("error", visit.message())
        self.assertFalse(visit.visible("#screen"), "the still picture stays on screen")
        silent, found = visit.silent_after(visit.state_frame("failed") + 4410)
        self.assertTrue(silent, found)
        # Starting again starts afresh, from a new page.
        self.assertTrue(visit.visible("#again"))
        visit.tab.click("#again")
        visit.wait_state("prompt")
        self.assertTrue(visit.tab.evaluate("performance.getEntriesByType('navigation')[0].type === 'reload'"))

    def test_opened_as_a_file_it_plays_or_says_how_to_serve_it(self):
        visit = self.open(address="file://" + os.path.join(os.path.abspath(self.page.folder), "index.html"))
        if visit.wait_state("prompt", "failed") == "failed":
            self.assert_one_line(visit)
            self.assertIn("python3 -m http.server", visit.message())
            self.assertIn("static web host", visit.message())
            return
        self.begin(visit, "window")
        visit.tab.wait_for("window.__vimbraAudio.showTime() > 1.0", 20)

    def test_a_slow_link_gives_the_prompt_before_the_tracks_and_an_early_choice_starts_when_they_arrive(self):
        visit = self.open(link(9, 40))
        visit.wait_state("prompt", timeout=60)
        shown = visit.tab.evaluate("({tracks: document.body.dataset.tracks || null,"
                                   " at: performance.now() / 1000,"
                                   " progress: document.getElementById('tracks-progress').value})")
        print("the prompt at 9 Mbit/s, 40 ms: %.2f s after navigating, the tracks %.0f %% in"
              % (shown["at"], 100 * shown["progress"]))
        self.assertIsNone(shown["tracks"], "the prompt waited for the tracks")
        self.assertTrue(visit.visible("#tracks-progress"), "the tracks' download is not shown")
        visit.tab.click("#window")
        self.assertEqual(visit.tab.state(), "waiting", "a choice before the tracks: %r" % visit.tab.state())
        self.assertTrue(visit.visible("#tracks-progress"))
        visit.wait_state("playing", timeout=60)
        visit.tab.wait_for("window.__vimbraAudio.showTime() > 1.0", 30)
        self.assertEqual(visit.tab.evaluate("window.__vimbraAudio.contexts.map(c => c.state)"), ["running"])

    def test_fullscreen_the_browser_lacks_or_refuses_fills_the_page_with_one_line(self):
        for name, script in (("lacking", NO_FULLSCREEN), ("refused", FULLSCREEN_REFUSED)):
            with self.subTest(name):
                visit = self.open(scripts=[script])
                self.begin(visit, "fullscreen")
                visit.tab.wait_for("document.getElementById('notice').getClientRects().length > 0", 10)
                notice = visit.tab.evaluate("document.getElementById('notice').innerText")
                self.assertIn("full screen", notice)
                self.assertNotIn("\n", notice.strip())
                self.assertIsNone(visit.tab.evaluate("document.fullscreenElement"))
                # As in the browser's full screen: the canvas is the whole page, the picture letterboxed in it.
                self.assertEqual(visit.tab.box("#screen"), (0, 0, 1280, 720))
                visit.tab.wait_for("document.getElementById('screen').width === 1280"
                                   " && document.getElementById('screen').height === 720", 10)
                self.check_picture(visit)
                self.assertEqual(visit.tab.state(), "playing")
                visit.tab.key("Escape")
                visit.wait_state("ended", timeout=10)
                visit.close()
