"""The web page built with AddressSanitizer and UndefinedBehaviorSanitizer (scripts/web-build.sh with
VIMBRA_WEB_SANITIZE=1) in headless Chromium: its Worker makes both tracks, the whole show plays in picture and
exact sound, a second show follows Escape, and LeakSanitizer finds nothing at the end in the page or the Worker,
with no sanitizer's line on either console. So that the silence means something, the same build reports faults
planted in the page and the Worker on the consoles this driver reads, and the toolchain's runtimes report a heap
overflow and a signed overflow with their lines under Node."""

import os
import re
import subprocess
import tempfile
import time
import unittest

import browser
from cases import Page, PageCase
from sanitized import check_console, reports
from support.show import watch_show
from support.sound import decoded
from test_page import ASSETS, EVENT_URL, unpacked
from webpage import CanvasScreen

ZIP = os.environ.get("VIMBRA_WEB_ZIP", "")
PAGE = Page("", None, None, 4.0, EVENT_URL)
UNPACKED = None
# The sanitized Worker makes the music at about real time, so the page holds the show for it a while: a Worker at
# a tenth of that would still be let through within this.
MUSIC_WAIT_SECONDS = 300.0

# What the page hears from its Worker, kept where the test can read it: the tracks' lengths, then how much of each
# is made and how fast (frames a second).
MUSIC_LOG = """
(() => {
    const Real = Worker;
    const music = window.__vimbraMusic = {frames: null, made: null, speeds: []};
    window.Worker = class extends Real {
        constructor(...args) {
            super(...args);
            this.addEventListener('message', (event) => {
                const message = event.data;
                if (message.kind === 'lengths')
                    music.frames = message.frames;
                else if (message.kind === 'made') {
                    music.made = message.made;
                    music.speeds.push(message.speed);
                }
            });
        }
    };
})();
"""
MUSIC_MADE = "(() => { const m = window.__vimbraMusic; return !!m.frames && !!m.made && m.made.every((n, i) => n >= m.frames[i]); })()"
# The program's instance, which the sanitized build alone names (web/LeakCheck.js).
PROGRAM = "__vimbraSanitized"


def setUpModule():
    global UNPACKED
    if not browser.SANITIZED:
        raise RuntimeError("VIMBRA_WEB_SANITIZED=1 must be set: without it the Workers' consoles are not read")
    if not ZIP:
        raise RuntimeError("VIMBRA_WEB_ZIP names no sanitized web zip (scripts/web-build.sh, VIMBRA_WEB_SANITIZE=1)")
    UNPACKED, PAGE.folder = unpacked(ZIP)
    if not os.path.isfile(os.path.join(PAGE.folder, "vimbra-invitation.wasm.map")):
        raise RuntimeError("%s is no sanitized build: it has no source map beside its wasm" % ZIP)
    PAGE.first = decoded(os.path.join(ASSETS, "jingle.flac"))
    PAGE.second = decoded(os.path.join(ASSETS, "soundtrack.flac"))


def worker_session(visit, timeout=30.0):
    """The session of the page's music Worker, once it is attached."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for session, what in list(visit.browser.followed.items()):
            if what == "worker synth-worker.js":
                return session
        time.sleep(0.05)
    raise AssertionError("the page's Worker was never attached: %r" % visit.browser.followed)


def in_worker(visit, session, expression, timeout=30.0):
    """The expression's value in the Worker, once the program runs there."""
    deadline = time.monotonic() + timeout
    while not visit.browser.send("Runtime.evaluate", {"expression": "typeof %s === 'object'" % PROGRAM,
                                                      "returnByValue": True}, session)["result"].get("value"):
        if time.monotonic() > deadline:
            raise AssertionError("the program never ran in the Worker")
        time.sleep(0.1)
    reply = visit.browser.send("Runtime.evaluate", {"expression": expression, "returnByValue": True}, session)
    if "exceptionDetails" in reply:
        raise AssertionError("in the Worker, %s: %s" % (expression, reply["exceptionDetails"]))
    return reply["result"].get("value")


class WholeShows(PageCase, unittest.TestCase):
    page = PAGE

    def start(self, visit):
        """Window clicked as the prompt shows, as a visitor does; the page holds the show for its music."""
        visit.wait_state("prompt")
        clicked = time.monotonic()
        visit.tab.click("#window")
        visit.wait_state("playing", timeout=MUSIC_WAIT_SECONDS)
        visit.tab.wait_for("window.__vimbraAudio.starts.length > 0", 30)
        return time.monotonic() - clicked

    def test_two_shows_and_the_end_leave_no_report_in_the_page_or_the_worker(self):
        visit = self.visit([MUSIC_LOG])
        worker = worker_session(visit)
        held = self.start(visit)
        failures, seen = watch_show(CanvasScreen(visit))
        print("\n".join(seen))
        self.assertEqual(failures, [])
        self.check_sound(visit)
        self.assertEqual(visit.tab.state(), "playing", visit.message())
        stamps = visit.tab.evaluate("window.__vimbraAudio.frames.filter(f => f[1] !== null && f[1] >= 0"
                                    " && f[1] <= %f).map(f => f[0])" % self.page.seconds())
        gaps = sorted(later - earlier for earlier, later in zip(stamps, stamps[1:]))
        print("the sanitized page drew %d frames in the show's %.1f s; gaps between them: median %.1f ms, the"
              " longest %.1f ms" % (len(stamps), self.page.seconds(), gaps[len(gaps) // 2], gaps[-1]))
        visit.tab.key("Escape")
        visit.wait_state("ended", timeout=10)

        # The second show gets the music the Worker made for the first, and plays to the invitation too.
        first = visit.tab.evaluate("window.__vimbraAudio.starts.length")
        visit.tab.click("#again")
        self.start(visit)
        visit.tab.wait_for("(() => { const a = window.__vimbraAudio; return a.contexts.length === 2 &&"
                           " a.starts.length > %d && a.contexts[1].currentTime - a.starts[%d].when > %f; })()"
                           % (first, first, self.page.seconds() + 1.0), self.page.seconds() + 60)
        self.assertEqual(visit.tab.state(), "playing", visit.message())
        visit.tab.key("Escape")
        visit.wait_state("ended", timeout=10)
        self.assertEqual(visit.exceptions(), [])

        # Nothing of either show is left but what the program keeps for the page's life, nor of the music once
        # the Worker has made it all.
        visit.tab.wait_for(MUSIC_MADE, MUSIC_WAIT_SECONDS)
        music = visit.tab.evaluate("window.__vimbraMusic")
        speeds = sorted(music["speeds"])
        print("the sanitized Worker made %s frames, at %.2f times real time (median of its %d reports; %.2f to %.2f);"
              " the first show held %.1f s for it" % (music["made"], speeds[len(speeds) // 2] / 44100, len(speeds),
                                                      speeds[0] / 44100, speeds[-1] / 44100, held))
        self.assertEqual(visit.tab.evaluate("%s._vimbra_leak_check()" % PROGRAM), 0, reports(visit.browser.console()))
        self.assertEqual(in_worker(visit, worker, "%s._vimbra_leak_check()" % PROGRAM), 0,
                         reports(visit.browser.console()))
        found = reports(visit.browser.console())
        print("console lines: %d of the page, %d of the Worker; sanitizer lines: %d" % (
            sum(where == "page" for where, _, _ in visit.browser.console()),
            sum(where.startswith("worker") for where, _, _ in visit.browser.console()), len(found)))
        self.assertEqual(found, [])


class PlantedFaults(PageCase, unittest.TestCase):
    page = PAGE

    def test_a_leak_in_the_worker_and_a_double_free_in_the_page_are_reported(self):
        visit = self.visit()
        # Reported on purpose: the browser's closing check would count them.
        visit.browser.reports_expected = True
        visit.wait_state("prompt")
        worker = worker_session(visit)
        self.assertEqual(in_worker(visit, worker, "(() => { %s._malloc(1000); return %s._vimbra_leak_check(); })()"
                                   % (PROGRAM, PROGRAM)), 1)
        visit.tab.wait_for("typeof %s === 'object'" % PROGRAM, 30)
        # ASan ends the program after its report, which the evaluation sees as an exit.
        with self.assertRaisesRegex(browser.ProtocolError, "ExitStatus"):
            visit.tab.evaluate("(() => { const p = %s._malloc(16); %s._free(p); %s._free(p); })()" % ((PROGRAM,) * 3))
        found = reports(visit.browser.console())
        # What every sanitized test's browser is checked with as it closes.
        with self.assertRaisesRegex(AssertionError, "the sanitizers reported"):
            check_console(visit.browser.console())
        self.assertTrue(any(line.startswith("worker synth-worker.js: ") and "ERROR: LeakSanitizer: detected memory "
                            "leaks" in line for line in found), found)
        self.assertTrue(any(line.startswith("page: ") and "ERROR: AddressSanitizer: attempting double-free" in line
                            for line in found), found)
        # The source map reached the page: the report's frames name their files and lines.
        lines = [text for where, _, text in visit.browser.console() if where == "page"]
        self.assertTrue(any(re.search(r" in free \S+asan_malloc_linux\.cpp:\d+", text) for text in lines), lines)


# A planted heap overflow and signed overflow: each report must name its line.
PROBE = """#include <climits>
#include <cstdio>
#include <cstdlib>
int main(int argc, char**) {
  int* p = static_cast<int*>(malloc(4 * sizeof(int)));
  int big = INT_MAX - 1 + argc;
  printf("%d\\n", big + argc); // signed overflow
  p[3 + argc] = 1; // heap overflow
  printf("%d\\n", p[0]);
  free(p);
}
"""


class Toolchain(unittest.TestCase):
    def test_the_runtimes_report_a_heap_and_a_signed_overflow_with_their_lines(self):
        lines = PROBE.splitlines()
        signed = next(i for i, line in enumerate(lines, 1) if "signed overflow" in line)
        heap = next(i for i, line in enumerate(lines, 1) if "heap overflow" in line)
        with tempfile.TemporaryDirectory(prefix="vimbra-sanitized-") as work:
            with open(os.path.join(work, "probe.cpp"), "w") as f:
                f.write(PROBE)
            env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"))
            subprocess.run(["em++", "-g", "-gsource-map", "-fsanitize=address,undefined", "probe.cpp", "-o",
                            "probe.js"], cwd=work, env=env, check=True, capture_output=True)
            run = subprocess.run(["node", "--no-experimental-fetch", "probe.js"], cwd=work, env=env,
                                 capture_output=True, text=True, timeout=60)
        output = run.stdout + run.stderr
        self.assertRegex(output, r"probe\.cpp:%d:\d+: runtime error: signed integer overflow" % signed)
        self.assertIn("ERROR: AddressSanitizer: heap-buffer-overflow", output)
        self.assertRegex(output, r"#0 0x[0-9a-f]+ in main probe\.cpp:%d:\d+" % heap)
        self.assertNotEqual(run.returncode, 0)


if __name__ == "__main__":
    unittest.main()
