"""The built web page for the visitors an invitation link reaches beyond a desktop Chromium at 60 Hz: one table of
cases, each a browser set up as that visitor's (its screen, its audio, its drawing, its keys, its link) and what
the show must still do there."""

import base64
import json
import os
import time
import unittest

from cases import PageCase
from support.numbers import CANVAS
from support.show import HAND_OFF, lit, watch_show
from test_page import PAGE, setUpModule  # noqa: F401  the same release, unpacked once
from webpage import TAP_DELAY, CanvasScreen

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
# A context that runs only 2.5 s after it is made, whatever the page asks, as Firefox's does at 48000 Hz.
LATE_START = """
(() => {
    const Base = window.AudioContext;
    window.AudioContext = class extends Base {
        constructor(options) {
            super(options);
            const resume = Base.prototype.resume;
            let allowed = false;
            let asked = false;
            this.suspend();
            // 2.5 s from the first time it is asked to run: the page makes its context before the click.
            this.resume = () => {
                if (!asked) {
                    asked = true;
                    setTimeout(() => { allowed = true; resume.call(this); }, 2500);
                }
                return allowed ? resume.call(this) : Promise.resolve();
            };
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
# Every screen wake lock the page holds, and whether it still holds it.
WAKE_LOG = """
(() => {
    window.__vimbraWake = [];
    if (!navigator.wakeLock)
        return;
    const request = navigator.wakeLock.request.bind(navigator.wakeLock);
    navigator.wakeLock.request = (...args) => request(...args).then((lock) => {
        const entry = {held: true};
        window.__vimbraWake.push(entry);
        lock.addEventListener('release', () => { entry.held = false; });
        return lock;
    });
})();
"""
WAKE_LOCKS = "window.__vimbraWake.map(l => l.held)"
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
    visit.tab.click(CANVAS)
    visit.tab.wait_for("window.__vimbraAudio.contexts.every(c => c.state === 'running')", 5)
    watch_rest(case, visit, held + 0.5)
    case.assertFalse(visit.visible("#paused"), "the pause's line stays")
    case.check_sound(visit)


def hidden_and_back(case, visit):
    """A phone's app switch: the page hidden, its audio suspended meanwhile, then shown again."""
    case.begin(visit, "window")
    visit.tab.wait_for("window.__vimbraAudio.showTime() > 3", 20)
    case.assertEqual(visit.tab.wait_for(WAKE_LOCKS + ".length && " + WAKE_LOCKS, 5), [True])
    other = visit.browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
    visit.browser.send("Target.activateTarget", {"targetId": other})
    visit.tab.wait_for("document.hidden", 5)
    held = visit.tab.evaluate("Promise.all(window.__vimbraAudio.contexts.map(c => c.suspend()))"
                              ".then(() => window.__vimbraAudio.showTime())")
    time.sleep(2)
    case.assertEqual(visit.tab.evaluate(WAKE_LOCKS), [False], "a hidden page kept the screen awake")
    # Back in front, the show asks its audio to go on by itself: no tap.
    visit.browser.send("Target.activateTarget", {"targetId": visit.tab.target})
    visit.tab.wait_for("window.__vimbraAudio.contexts.every(c => c.state === 'running')", 5)
    case.assertEqual(visit.tab.wait_for("(%s)[1]" % WAKE_LOCKS, 5), True, "the screen is not kept awake again")
    watch_rest(case, visit, held + 0.5)
    visit.tab.key("Escape")
    visit.wait_state("ended", timeout=10)
    case.assertEqual(visit.tab.evaluate(WAKE_LOCKS), [False, False], "the screen is kept awake after the show")


def lost_context(case, visit):
    case.begin(visit, "window")
    case.wait_in_show(visit, "window.__vimbraAudio.showTime() > %f" % (HAND_OFF + 4.0), 30)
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


def late_start(case, visit):
    """The show waits for its audio before the first letter, then plays on time with its exact sound."""
    visit.wait_state("prompt")
    visit.tab.click("#window")
    visit.wait_state("playing", timeout=30)
    time.sleep(1.8)
    case.assertEqual(visit.tab.evaluate("window.__vimbraAudio.starts.length"), 0, "a track started before its audio")
    case.assertTrue(visit.visible("#paused"), "nothing says what the show waits for")
    visit.tab.wait_for("window.__vimbraAudio.starts.length > 0", 30)
    watch_rest(case, visit, 0.0)
    case.assertFalse(visit.visible("#paused"), "the wait's line stays")
    case.check_sound(visit)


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


def laptop(width, height, ratio):
    """A device setup: a desktop browser's page on a screen of that many device pixels per CSS pixel, no touch."""

    def setup(tab):
        tab.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": False})

    return setup


LAPTOP = (1280, 720, 2)  # a laptop's page at two device pixels per CSS pixel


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



def check_fit(case, visit, width, height, ratio):
    """The canvas is the largest 4:3 box the width x height page holds, up to the show's 800 x 600, centred, and
    its drawing buffer is that box in device pixels."""
    left, top, box_width, box_height = visit.tab.box(CANVAS)
    expected = min(800.0, width, height * 4 / 3)
    case.assertAlmostEqual(box_width, expected, delta=0.5)
    case.assertAlmostEqual(box_height, expected * 3 / 4, delta=0.5)
    case.assertAlmostEqual(left, (width - box_width) / 2, delta=0.5)
    case.assertAlmostEqual(top, (height - box_height) / 2, delta=0.5)
    # The show refits from the next frame on.
    visit.tab.wait_for("(() => { const c = document.getElementById('screen');"
                       " return Math.abs(c.width - %d) <= 1 && Math.abs(c.height - %d) <= 1; })()"
                       % (round(box_width * ratio), round(box_height * ratio)), 10)


def check_picture(case, visit):
    """The question's first letter drawn where the letterbox puts it in the buffer: the show fills the canvas."""
    visit.tab.wait_for("window.__vimbraAudio.showTime() > 0.6", 20)
    got = visit.tab.evaluate("window.__vimbraAudio.grab(%s)" % json.dumps(CANVAS))
    # The question holds until the jingle hands over.
    case.assertLess(got["after"], HAND_OFF, "the question had gone by the time the picture was read")
    width, height = got["width"], got["height"]
    rgba = base64.b64decode(got["data"])
    # The 800 x 600 picture scaled to the buffer; the letter's box (100, 200, 20, 40) inside it.
    scale = min(width / 800, height / 600)
    left, top = (width - 800 * scale) / 2, (height - 600 * scale) / 2
    x0, y0 = int(left + 100 * scale), int(top + 200 * scale)
    x1, y1 = int(left + 120 * scale), int(top + 240 * scale)
    shown = sum(lit(tuple(rgba[(y * width + x) * 4:(y * width + x) * 4 + 3]))
                for y in range(y0, y1) for x in range(x0, x1))
    case.assertGreater(shown, (x1 - x0) * (y1 - y0) // 20, "no first letter in the %dx%d buffer" % (width, height))


def start_by_tap(case, visit):
    visit.wait_state("prompt")
    note = visit.tab.evaluate("document.getElementById('prompt').innerText")
    case.assertNotIn("Escape", note, "a touch screen is told of keys")
    case.assertIn("tap", note)
    tap(visit.tab, "#window")
    visit.wait_state("playing", timeout=30)
    visit.tab.wait_for("window.__vimbraAudio.starts.length > 0", 30)


def end_by_tap(case, visit):
    # Only a show that plays has its End button: one that has stopped says why.
    case.assertEqual(visit.tab.state(), "playing", visit.message())
    case.assertTrue(visit.visible("#stop"), "no way to end the show by touch")
    tap(visit.tab, "#stop")
    visit.wait_state("ended", timeout=10)
    silent, found = visit.silent_after(visit.state_frame("ended") + 4410)
    case.assertTrue(silent, found)


def phone_upright(case, visit):
    width, height, ratio = PHONE
    start_by_tap(case, visit)
    check_fit(case, visit, width, height, ratio)
    check_picture(case, visit)
    # The recorder hears through its delay line: a second of the show is sound by now.
    visit.tab.wait_for("window.__vimbraAudio.showTime() > %f" % (1.0 + TAP_DELAY), 20)
    case.assertTrue(visit.recording.fetch().data().strip(b"\0"), "the phone's show is silent")
    end_by_tap(case, visit)


def phone_turned(case, visit):
    width, height, ratio = PHONE
    start_by_tap(case, visit)
    check_fit(case, visit, width, height, ratio)
    phone(height, width, ratio, landscape=True)(visit.tab)
    check_fit(case, visit, height, width, ratio)
    check_picture(case, visit)
    case.assertEqual(visit.tab.state(), "playing")
    phone(width, height, ratio)(visit.tab)
    check_fit(case, visit, width, height, ratio)
    end_by_tap(case, visit)


def phone_in_full_screen(case, visit):
    """Full screen on a touch screen: the whole page, so the End button stays at hand, the canvas filling it."""
    width, height, ratio = PHONE
    visit.wait_state("prompt")
    tap(visit.tab, "#fullscreen")
    visit.wait_state("playing", timeout=30)
    visit.tab.wait_for("document.fullscreenElement === document.documentElement", 10)
    case.assertEqual(visit.tab.box(CANVAS), (0, 0, width, height))
    visit.tab.wait_for("document.getElementById('screen').width === %d"
                       " && document.getElementById('screen').height === %d" % (width * ratio, height * ratio), 10)
    check_picture(case, visit)
    end_by_tap(case, visit)
    visit.tab.wait_for("!document.fullscreenElement", 10)


def sharp_laptop(case, visit):
    """Window on a desktop page with room: the show's 800 x 600 in CSS pixels, its buffer in device pixels; a
    window made smaller than that refits the box to it."""
    width, height, ratio = LAPTOP
    case.begin(visit, "window")
    check_fit(case, visit, width, height, ratio)
    check_picture(case, visit)
    laptop(700, 500, ratio)(visit.tab)
    check_fit(case, visit, 700, 500, ratio)
    case.assertEqual(visit.tab.state(), "playing")


def error_in_a_frame(case, visit):
    case.begin(visit, "window")
    visit.tab.wait_for("window.__vimbraAudio.showTime() > 2.0", 20)
    visit.tab.evaluate("window.__vimbraThrowOnce = true")
    visit.wait_state("failed", timeout=10)
    case.assert_one_line(visit)
    case.assertIn("error", visit.message())
    case.assertFalse(visit.visible(CANVAS), "the still picture stays on screen")
    silent, found = visit.silent_after(visit.state_frame("failed") + 4410)
    case.assertTrue(silent, found)
    # Starting again starts afresh, from a new page.
    case.assertTrue(visit.visible("#again"))
    visit.tab.click("#again")
    visit.wait_state("prompt")
    case.assertTrue(visit.tab.evaluate("performance.getEntriesByType('navigation')[0].type === 'reload'"))


def opened_as_a_file(case, visit):
    if visit.wait_state("prompt", "failed") == "failed":
        case.assert_one_line(visit)
        case.assertIn("python3 -m http.server", visit.message())
        case.assertIn("static web host", visit.message())
        return
    case.begin(visit, "window")
    visit.tab.wait_for("window.__vimbraAudio.showTime() > 1.0", 20)


def slow_link(case, visit):
    # The prompt is the first view, its buttons heard while the code is still on its way.
    visit.tab.wait_for("performance.getEntriesByName('first-contentful-paint').length > 0 &&"
                       " document.getElementById('window').getClientRects().length > 0", 60, interval=0.01)
    shown = visit.tab.evaluate("({state: document.body.dataset.state, at: performance.now() / 1000,"
                               " progress: document.getElementById('progress').value})")
    print("the prompt at 9 Mbit/s, 40 ms: %.2f s after navigating, in state %s, the code %.0f %% in"
          % (shown["at"], shown["state"], 100 * shown["progress"]))
    case.assertEqual(shown["state"], "loading", "the prompt waited for the code")
    visit.tab.click("#window")
    case.assertEqual(visit.tab.state(), "waiting", "a choice before the code and the music")
    case.assertTrue(visit.visible("#loading") or visit.visible("#tracks"), "nothing says what the choice waits for")
    visit.wait_state("playing", timeout=60)
    visit.tab.wait_for("window.__vimbraAudio.showTime() > 1.0", 30)
    case.assertEqual(visit.tab.evaluate("window.__vimbraAudio.contexts.map(c => c.state)"), ["running"])


def no_fullscreen(case, visit):
    case.begin(visit, "fullscreen")
    visit.tab.wait_for("document.getElementById('notice').getClientRects().length > 0", 10)
    notice = visit.tab.evaluate("document.getElementById('notice').innerText")
    case.assertIn("full screen", notice)
    case.assertNotIn("\n", notice.strip())
    case.assertIsNone(visit.tab.evaluate("document.fullscreenElement"))
    # As in the browser's full screen: the canvas is the whole page, the picture letterboxed in it.
    case.assertEqual(visit.tab.box(CANVAS), (0, 0, 1280, 720))
    visit.tab.wait_for("document.getElementById('screen').width === 1280"
                       " && document.getElementById('screen').height === 720", 10)
    check_picture(case, visit)
    case.assertEqual(visit.tab.state(), "playing")
    visit.tab.key("Escape")
    visit.wait_state("ended", timeout=10)


class Visitor:
    """One row: its check, and the browser set up for it: scripts run before the page, Chromium's switches, the
    viewport, device(tab) emulating a device or a link, another address to load, and whether the page is made to
    throw."""

    def __init__(self, name, check, scripts=(), browser_args=(), size=(1280, 720), device=None, address=None,
                 throws=False):
        self.name, self.check, self.scripts, self.browser_args, self.size = name, check, scripts, browser_args, size
        self.device, self.address, self.throws = device, address, throws


VISITORS = [
    Visitor("a fast screen", fast_screen, browser_args=FAST_SCREEN),
    Visitor("the audio suspended for 3 s and resumed by a tap", paused_audio),
    Visitor("the page hidden, its audio suspended, and shown again", hidden_and_back, scripts=[WAKE_LOG]),
    Visitor("the drawing context lost and restored", lost_context),
    Visitor("the drawing context lost for good", context_lost_for_good),
    Visitor("Ctrl+F", ctrl_f, scripts=[OPEN_LOG]),
    Visitor("a 48000 Hz audio context", rate_48000, scripts=[RATE_48000]),
    Visitor("an audio context that runs 2.5 s late", late_start, scripts=[LATE_START]),
    Visitor("a phone held upright", phone_upright, device=phone(*PHONE)),
    Visitor("a phone turned during the show", phone_turned, device=phone(*PHONE)),
    Visitor("a phone in full screen", phone_in_full_screen, device=phone(*PHONE)),
    Visitor("a laptop at two device pixels", sharp_laptop, device=laptop(*LAPTOP)),
    Visitor("an error thrown in a frame", error_in_a_frame, scripts=[THROW_IN_A_FRAME], throws=True),
    Visitor("the page opened as a file", opened_as_a_file, address=lambda folder: "file://" + os.path.join(
        os.path.abspath(folder), "index.html")),
    Visitor("a 9 Mbit/s link", slow_link, device=link(9, 40)),
    Visitor("no element fullscreen", no_fullscreen, scripts=[NO_FULLSCREEN]),
    Visitor("fullscreen refused", no_fullscreen, scripts=[FULLSCREEN_REFUSED]),
]
ONLY = os.environ.get("VIMBRA_VISITORS", "")


class Visitors(PageCase, unittest.TestCase):
    page = PAGE

    def test_every_visitor_gets_the_show(self):
        for visitor in VISITORS:
            if ONLY and ONLY not in visitor.name:
                continue
            with self.subTest(visitor.name):
                address = visitor.address(self.page.folder) if visitor.address else None
                visit = self.visit(visitor.scripts, visitor.size, visitor.browser_args, device=visitor.device,
                                   address=address)
                try:
                    visitor.check(self, visit)
                    if not visitor.throws:
                        self.assertEqual(visit.exceptions(), [])
                finally:
                    visit.close()


if __name__ == "__main__":
    unittest.main()
