"""The built web page in headless Chromium, as a visitor meets it: the first view before its stylesheet is in,
the prompt, the whole show at the cue table's moments with the checks the desktop runs make, the countdown, the
event page, the keys, and the sound the page played, exact to the sample, also with the machine under load."""

import functools
import http.server
import os
import re
import tempfile
import threading
import time
import unittest
import zipfile

from browser import PageServer
from cases import FailureCases, Page, PageCase, PromptCases, ShowKeyCases
from support import countdown  # the desktop's countdown reading: the same grid, the same digits
from support.numbers import CANVAS
from support.show import watch_show
from support.sound import decoded
from webpage import CanvasDesktop, CanvasScreen, attach_to_workers, fake_clock

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = os.environ.get("VIMBRA_WEB_PAGE", "")
# The release zip, when given, is what plays: unpacked as a publisher would, its one folder served.
ZIP = os.environ.get("VIMBRA_WEB_ZIP", "")
ASSETS = os.environ.get("VIMBRA_ASSET_DIR") or os.path.join(HERE, "..", "..", "assets")
EVENT_URL = os.environ.get("VIMBRA_EVENT_URL") or "https://vimbra2021.example/"
PAGE = Page(FOLDER, None, None, 4.0, EVENT_URL)
UNPACKED = None
# The invitation's address line: the body's grid from (50, 200), 9 wide and 21 high a character, line 11, after
# "   More information at ".
ADDRESS_LINE = (50 + 9 * (23 + len(EVENT_URL) / 2), 200 + 21 * 11 + 10)


def unpacked(zip_path):
    work = tempfile.TemporaryDirectory(prefix="vimbra-web-")
    with zipfile.ZipFile(zip_path) as release:
        release.extractall(work.name)
    folders = os.listdir(work.name)
    if len(folders) != 1:
        raise RuntimeError("the web zip %s holds %r, not one folder" % (zip_path, folders))
    return work, os.path.join(work.name, folders[0])


def setUpModule():
    global UNPACKED
    if ZIP:
        UNPACKED, PAGE.folder = unpacked(ZIP)
    if not PAGE.folder or not os.path.isfile(os.path.join(PAGE.folder, "index.html")):
        raise RuntimeError("VIMBRA_WEB_PAGE or VIMBRA_WEB_ZIP names no built page (with index.html): %r"
                           % (ZIP or PAGE.folder))
    PAGE.first = decoded(os.path.join(ASSETS, "jingle.flac"))
    PAGE.second = decoded(os.path.join(ASSETS, "soundtrack.flac"))


# The names the page's own script adds to the window, taken once it has run and before emscripten's code loads.
PAGE_NAMES = """
(() => {
    const before = new Set(Object.getOwnPropertyNames(window));
    window.__vimbraNamesSince = () => Object.getOwnPropertyNames(window).filter(name => !before.has(name) &&
                                                                                 !name.startsWith('__vimbra'));
    document.addEventListener('DOMContentLoaded', () => {
        window.__vimbraPageNames = {
            added: Object.getOwnPropertyNames(window).filter(name => !before.has(name) && !name.startsWith('__vimbra')),
            codeIn: !!(window.Module && window.Module._vimbra_start),
        };
    });
})();
"""

# The driver refuses one of the show's two shaders, or the program they make, with a log of two lines.
GL_FAULT = """
(() => {
    const gl = WebGLRenderingContext.prototype;
    const shaderParameter = gl.getShaderParameter;
    const programParameter = gl.getProgramParameter;
    gl.getShaderParameter = function (shader, name) {
        const kind = shaderParameter.call(this, shader, this.SHADER_TYPE) === this.VERTEX_SHADER ? 'vertex' : 'fragment';
        return name === this.COMPILE_STATUS && kind === '%(fault)s' ? false : shaderParameter.call(this, shader, name);
    };
    gl.getProgramParameter = function (program, name) {
        return name === this.LINK_STATUS && '%(fault)s' === 'link' ? false : programParameter.call(this, program, name);
    };
    gl.getShaderInfoLog = () => 'ERROR: 0:1: refused on purpose\\nERROR: 0:2: and again\\n';
    gl.getProgramInfoLog = () => 'refused on purpose\\n';
})();
"""
GL_FAULTS = [
    ("vertex", "the vertex shader does not compile: ERROR: 0:1: refused on purpose ERROR: 0:2: and again."),
    ("fragment", "the fragment shader does not compile: ERROR: 0:1: refused on purpose ERROR: 0:2: and again."),
    ("link", "the shader program does not link: refused on purpose."),
]


class Prompt(PromptCases, unittest.TestCase):
    page = PAGE

    def test_the_page_adds_no_global_names(self):
        visit = self.visit([PAGE_NAMES])
        visit.wait_state("prompt")
        names = visit.tab.evaluate("window.__vimbraPageNames")
        self.assertFalse(names["codeIn"], "emscripten's code ran before the page's names were taken")
        # The page's parts are modules: nothing of theirs is global, the program's code neither once it runs.
        self.assertEqual(names["added"], [])
        self.assertEqual(visit.tab.evaluate("window.__vimbraNamesSince()"), [])

    def test_the_prompt_has_the_desktop_prompts_caption(self):
        with open(os.path.join(HERE, "..", "..", "src", "texts", "Texts.hpp"), encoding="utf-8") as f:
            caption = re.search(r'promptCaption = "([^"]*)"', f.read()).group(1)
        visit = self.visit()
        visit.wait_state("prompt")
        self.assertEqual(visit.tab.evaluate("document.getElementById('caption').innerText"), caption)
        self.assertTrue(visit.visible("#caption"))


class StylelessServer(PageServer):
    """The page served with page.css (or another of its files) held back until release() (a slow link's file,
    still on its way) or, missing, answered with 404."""

    def __init__(self, folder, missing=False, held="page.css"):
        self.released, self.asked = threading.Event(), threading.Event()
        server = self

        class Handler(PageServer.Handler):
            def do_GET(self):
                if self.path.split("?")[0].endswith("/" + held):
                    server.asked.set()
                    if missing:
                        return self.send_error(404)
                    server.released.wait(60)
                return super().do_GET()

        super().__init__(folder)
        self.httpd.RequestHandlerClass = functools.partial(Handler, directory=folder)

    def release(self):
        self.released.set()

    def close(self):
        self.release()
        super().close()


# What is on screen: the page's lines of visible text, and the buttons and canvases laid out.
ON_SCREEN = """(() => ({
    lines: document.body.innerText.split('\\n').map(line => line.trim()).filter(line => line),
    controls: [...document.querySelectorAll('button, canvas')].filter(e => e.getClientRects().length).map(e => e.id),
}))()"""
# The first view is the prompt, its buttons heard from then on, with the code's progress under it.
FIRST_VIEW = ["VIMBRA 2021 INVITATION", "Vimbra 2021 Invitation by Trelkam", "Which?", "Fullscreen", "Window", "Exit",
              "With sound. Escape ends the show, F opens the event's page.", "Loading the show\u2026"]


class FirstView(PageCase, unittest.TestCase):
    page = PAGE

    def styleless_visit(self, missing, held="page.css"):
        server = StylelessServer(self.page.folder, missing, held)
        self.addCleanup(server.close)
        return server, self.visit(address=server.url)

    def test_before_page_css_arrives_the_prompt_shows_with_the_loading_line(self):
        server, visit = self.styleless_visit(missing=False)
        self.assertTrue(server.asked.wait(30), "the page never asked for page.css")
        # The whole body is parsed: the parser waits at the page's first script, which runs only once the
        # stylesheet is in.
        visit.tab.wait_for("!!document.getElementById('again')", 30)
        self.assertEqual(visit.tab.evaluate("document.readyState"), "loading")
        shown = visit.tab.evaluate(ON_SCREEN)
        self.assertEqual(shown["lines"][:3], FIRST_VIEW[:3])
        self.assertEqual(shown["lines"][-1], FIRST_VIEW[-1])
        self.assertEqual(shown["controls"], ["fullscreen", "window", "exit"], "on screen before page.css")
        self.assertTrue(visit.visible("#progress"))
        server.release()
        visit.wait_state("prompt")
        self.assertEqual(visit.tab.evaluate(ON_SCREEN)["lines"], FIRST_VIEW[:-1])
        self.assertTrue(visit.visible("#window"))
        self.assertFalse(visit.visible("#loading"))

    def test_a_choice_made_before_the_pages_script_runs_is_kept(self):
        server, visit = self.styleless_visit(missing=False, held="page.js")
        self.assertTrue(server.asked.wait(30), "the page never asked for page.js")
        visit.tab.wait_for("performance.getEntriesByName('first-contentful-paint').length > 0", 30)
        visit.tab.click("#window")
        self.assertEqual(visit.tab.state(), "loading")
        server.release()
        visit.wait_state("waiting", "playing")
        visit.wait_state("playing", timeout=30)
        visit.tab.wait_for("window.__vimbraAudio.showTime() > 0.5", 20)

    def test_without_page_css_each_state_shows_its_part_alone(self):
        _, visit = self.styleless_visit(missing=True)
        visit.wait_state("prompt")
        self.assertEqual(visit.tab.evaluate(ON_SCREEN)["controls"], ["fullscreen", "window", "exit"])
        for hidden in ("#loading", "#end", "#tracks .waiting", "#again", "#screen"):
            self.assertFalse(visit.visible(hidden), hidden)
        visit.tab.click("#exit")
        visit.wait_state("exited")
        self.assertEqual(visit.tab.evaluate(ON_SCREEN)["controls"], ["again"])
        self.assertFalse(visit.visible("#prompt"))


# The player's and the Worker's first words to the page held back by a second and a half, so the start meets them in
# the order given; the order they reached the page in is kept in __vimbraHeard.
HOLD_BACK = """
(() => {
    window.__vimbraHeard = [];
    const heldBack = '%s';
    const handler = Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage');
    const workerHandler = Object.getOwnPropertyDescriptor(Worker.prototype, 'onmessage');
    const deliver = (kind, set, target, descriptor) => descriptor.set.call(target, (event) => {
        const later = kind === heldBack ? 1500 : 0;
        setTimeout(() => {
            if (event.data && event.data.kind === kind && !window.__vimbraHeard.includes(kind))
                window.__vimbraHeard.push(kind);
            set(event);
        }, later);
    });
    const Node = window.AudioWorkletNode;
    window.AudioWorkletNode = class extends Node {
        constructor(context, name, ...rest) {
            super(context, name, ...rest);
            if (name !== 'vimbra-player')
                return;
            const port = this.port;
            Object.defineProperty(port, 'onmessage', {set: (f) => deliver('holds', f, port, handler)});
        }
    };
    Object.defineProperty(Worker.prototype, 'onmessage', {
        set(f) { deliver('lengths', f, this, workerHandler); },
        configurable: true,
    });
})();
"""

# navigator.audioSession as Safari has it, and what it was set to when each AudioContext was made.
AUDIO_SESSION = """
(() => {
    const session = {type: 'auto'};
    Object.defineProperty(navigator, 'audioSession', {value: session, configurable: true});
    window.__vimbraSessionAtContext = [];
    const Base = window.AudioContext;
    window.AudioContext = class extends Base {
        constructor(...args) {
            window.__vimbraSessionAtContext.push(session.type);
            super(...args);
        }
    };
})();
"""

# An error nobody catches, thrown in the page the next moment.
THROW = "setTimeout(() => { throw new Error('planted in %s'); }, 0)"


class Music(PageCase, unittest.TestCase):
    page = PAGE

    def test_a_second_show_gets_the_music_made_for_the_first(self):
        # The Worker makes the tracks once; a new show's player in its new context gets all of them again.
        visit = self.visit()
        self.begin(visit, "window")
        visit.tab.wait_for("window.__vimbraAudio.showTime() > 1.0", 20)
        visit.tab.key("Escape")
        visit.wait_state("ended", timeout=10)
        first = visit.tab.evaluate("window.__vimbraAudio.starts.length")
        visit.tab.click("#again")
        visit.wait_state("prompt")
        visit.tab.click("#window")
        visit.wait_state("playing", timeout=30)
        # Past the first show's hand-over, so the soundtrack has come from the Worker's store too.
        visit.tab.wait_for("(() => { const a = window.__vimbraAudio; return a.contexts.length === 2 &&"
                           " a.starts.length > %d && a.contexts[1].currentTime - a.starts[%d].when > %f; })()"
                           % (first + 1, first, self.page.hand_off + 2.0), 30)
        self.assertEqual(visit.tab.state(), "playing", visit.message())
        self.assertEqual(visit.exceptions(), [])


class SlowWorker(PageCase, unittest.TestCase):
    """The page on devices that make the music more slowly: its Worker's turns stretched (webpage.SLOW_TURNS)."""

    page = PAGE

    def slowed_visit(self, factor):
        visit = self.visit(device=attach_to_workers)
        visit.slow_worker(factor)
        return visit

    def check_whole_show(self, factor):
        visit = self.slowed_visit(factor)
        # Chosen as soon as the prompt shows, whatever the music: the choice waits until the show can play through.
        visit.wait_state("loading", "prompt")
        visit.tab.click("#window")
        lines = set()
        deadline = time.monotonic() + 180
        while visit.tab.state() != "playing":
            self.assertIn(visit.tab.state(), ("waiting", "prompt", "loading"), visit.message())
            self.assertLess(time.monotonic(), deadline, "the show never started")
            if visit.visible("#tracks-line"):
                lines.add(visit.tab.evaluate("document.getElementById('tracks-line').innerText"))
            time.sleep(0.2)
        visit.tab.wait_for("window.__vimbraAudio.starts.length > 0", 30)
        self.check_sound(visit)
        self.assertEqual(visit.tab.state(), "playing", visit.message())
        self.assertEqual(visit.exceptions(), [])
        return lines

    def test_two_times_slower_plays_the_whole_show_exact(self):
        self.check_whole_show(2)

    def test_four_times_slower_plays_the_whole_show_exact(self):
        self.check_whole_show(4)

    def test_ten_times_slower_waits_before_the_show_then_plays_it_exact(self):
        lines = self.check_whole_show(10)
        self.assertTrue(any("more slowly than it plays" in line for line in lines), lines)

    def test_a_worker_that_gets_slower_mid_show_holds_the_show_until_it_catches_up(self):
        visit = self.slowed_visit(1)
        self.begin(visit, "window")
        visit.set_worker_slowdown(60)
        visit.tab.wait_for("document.getElementById('paused').getClientRects().length > 0", 60)
        self.assertEqual(visit.tab.evaluate("document.getElementById('paused').innerText"),
                         "The music is catching up\u2026")
        held = visit.show_time()
        time.sleep(1.0)
        self.assertAlmostEqual(visit.show_time(), held, delta=0.1, msg="the show's clock ran while it waited")
        self.assertEqual(visit.tab.state(), "playing")
        visit.set_worker_slowdown(1)
        visit.tab.wait_for("document.getElementById('paused').getClientRects().length === 0", 60)
        self.check_sound(visit)
        self.assertEqual(visit.tab.state(), "playing", visit.message())


class Start(PageCase, unittest.TestCase):
    page = PAGE

    def test_the_start_waits_for_the_lengths_and_the_player_in_either_order(self):
        for held_back, first in (("lengths", "holds"), ("holds", "lengths")):
            with self.subTest(first=first):
                visit = self.visit([HOLD_BACK % held_back])
                self.begin(visit, "window")
                visit.tab.wait_for("window.__vimbraAudio.showTime() > 1.0", 20)
                self.assertEqual(visit.tab.evaluate("window.__vimbraHeard"), [first, held_back])
                self.assertEqual(visit.tab.state(), "playing", visit.message())
                visit.close()

    def test_a_click_the_moment_the_prompt_shows_starts_the_show_with_the_audio_session_set(self):
        visit = self.visit([AUDIO_SESSION])
        visit.tab.wait_for("document.body && document.body.dataset.state === 'prompt'", 60, interval=0.005)
        visit.tab.click("#window")
        self.assertEqual(visit.tab.state(), "playing")
        visit.tab.wait_for("window.__vimbraAudio.showTime() > 1.0", 20)
        # Set before any context is made, as iOS wants it for sound with the silent switch on.
        self.assertEqual(visit.tab.evaluate("window.__vimbraSessionAtContext"), ["playback"])

    def test_an_uncaught_error_in_any_state_gives_its_line(self):
        for state in ("loading", "prompt", "waiting", "playing", "ended"):
            with self.subTest(state):
                visit = self.visit(device=attach_to_workers)
                # Slowed, so the page stays long enough in the states before the show.
                visit.slow_worker(10 if state in ("loading", "waiting") else 1)
                if state == "waiting":
                    visit.wait_state("loading")
                    visit.tab.click("#window")
                elif state in ("playing", "ended"):
                    self.begin(visit, "window")
                    if state == "ended":
                        visit.tab.key("Escape")
                visit.wait_state(state)
                visit.tab.evaluate(THROW % state)
                visit.wait_state("failed", timeout=10)
                self.assertEqual(visit.message(), "The show stopped on an error: Uncaught Error: planted in %s" % state)
                self.assertTrue(visit.visible("#again"))
                visit.close()


class Keys(ShowKeyCases, unittest.TestCase):
    page = PAGE


class Failures(FailureCases, unittest.TestCase):
    page = PAGE

    def test_shaders_that_do_not_build_give_their_line_and_no_sound(self):
        for fault, line in GL_FAULTS:
            with self.subTest(fault):
                visit = self.visit([GL_FAULT % {"fault": fault}])
                visit.wait_state("prompt")
                visit.tab.click("#window")
                visit.wait_state("failed", timeout=20)
                self.assert_one_line(visit)
                self.assertEqual(visit.message(), "The show cannot go on: this browser cannot draw the show: " + line)
                self.assertFalse(visit.visible(CANVAS), "a canvas stays on screen")
                self.assertEqual(visit.tab.evaluate("window.__vimbraAudio.starts.length"), 0, "a track started")
                visit.close()


class WholeShow(PageCase, unittest.TestCase):
    page = PAGE

    def check_countdown(self, tab, offset):
        """The countdown's number read off the canvas for a few seconds: it falls one a second toward the opening,
        and only its line changes."""
        box = tab.box(CANVAS)
        screen = CanvasDesktop(tab, box)
        shots = {}
        end = time.time() + 4
        while time.time() < end:
            before = time.time()
            shot = screen.screenshot()
            after = time.time()
            # A frame a sixtieth late still shows the previous second's number.
            if int(before - 0.05) == int(after):
                shots.setdefault(int(after), shot)
        self.assertGreaterEqual(len(shots), 3, "too few clean screenshots")
        whole = (0, 0, 800, 600)
        first = shots[min(shots)]
        reference = {}
        for column, character in enumerate(countdown.DATE_LINE):
            if character.isdigit():
                picture = countdown.cell(first, whole, 1, column)
                self.assertEqual(reference.setdefault(character, picture), picture, "the grid is not exact")
        self.assertEqual(sorted(reference), list("012458"))

        def read(picture):
            return next((digit for digit, known in reference.items() if known == picture), "?")

        for second, shot in sorted(shots.items()):
            expected = str(countdown.OPENING - (second + offset))
            masked = "".join(digit if digit in reference else "?" for digit in expected)
            shown = "".join(read(countdown.cell(shot, whole, 2, countdown.COUNT_COLUMN + i)) for i in range(6))
            self.assertEqual(shown, masked + "?", "count %s expected at real second %d" % (expected, second))
        pictures = [shots[s].region(whole) for s in sorted(shots)]
        line = range(countdown.BODY_TOP + 2 * countdown.LINE, countdown.BODY_TOP + 3 * countdown.LINE)
        for earlier, later in zip(pictures, pictures[1:]):
            rows = {i // (800 * 3) for i, (p, q) in enumerate(zip(earlier, later)) if p != q}
            self.assertTrue(rows, "the countdown stood still")
            self.assertTrue(rows <= set(line), sorted(rows))

    def test_the_whole_show_in_a_window_in_picture_and_exact_sound(self):
        # A day before the opening, so the countdown counts (the desktop's test fakes its clock the same way).
        offset = int(countdown.OPENING - 86400 - time.time())
        visit = self.visit([fake_clock(offset)])
        self.begin(visit, "window")
        box = visit.tab.box(CANVAS)
        self.assertEqual(box[2:], (800, 600))
        # The show keeps time with its sound: the show's own clock is the first track's playing time.
        failures, seen = watch_show(CanvasScreen(visit))
        print("\n".join(seen))
        self.assertEqual(visit.tab.state(), "playing")
        self.assertEqual(failures, [])
        self.check_countdown(visit.tab, offset)
        self.check_sound(visit)
        self.check_event_page(visit, (box[0] + ADDRESS_LINE[0], box[1] + ADDRESS_LINE[1]))
        visit.tab.key("Escape")
        visit.wait_state("ended", timeout=10)
        self.assert_one_line(visit)
        self.assertEqual(visit.exceptions(), [])

    def test_the_sound_stays_exact_with_the_machine_busy(self):
        visit = self.visit()
        visit.load_machine(3)
        self.begin(visit, "window")
        self.check_sound(visit)

    def test_the_whole_show_exact_and_smooth_with_the_page_four_times_slower(self):
        # The protocol slows the page's thread, not its Worker: the music is made at full speed meanwhile, and
        # nothing of it may wait on the page.
        visit = self.visit()
        visit.tab.send("Emulation.setCPUThrottlingRate", {"rate": 4})
        self.begin(visit, "window")
        self.check_sound(visit)
        self.assertEqual(visit.tab.state(), "playing", visit.message())
        stamps = visit.tab.evaluate("window.__vimbraAudio.frames.filter(f => f[1] !== null && f[1] >= 0"
                                    " && f[1] <= 2).map(f => f[0])")
        self.assertGreater(len(stamps), 60, "too few frames in the show's first two seconds")
        gaps = [later - earlier for earlier, later in zip(stamps, stamps[1:])]
        print("the show's first two seconds, the page four times slower: %d frames, the longest gap %.1f ms"
              % (len(stamps), max(gaps)))
        self.assertLessEqual(max(gaps), 50.0, "a gap between frames in the show's first two seconds")


if __name__ == "__main__":
    unittest.main()
