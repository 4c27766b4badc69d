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
from support.sound import FRAME, decoded
from test_page import ASSETS, EVENT_URL, unpacked
from webpage import CanvasScreen

ZIP = os.environ.get("VIMBRA_WEB_ZIP", "")
PAGE = Page("", None, None, 4.0, EVENT_URL)
UNPACKED = None
# A Worker that makes the music at a tenth of the release's speed (it makes it at 1.4 times real time) still makes
# both tracks within this.
MUSIC_MADE_SECONDS = 300.0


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


def in_worker(visit, session, expression):
    reply = visit.browser.send("Runtime.evaluate", {"expression": expression, "returnByValue": True}, session)
    if "exceptionDetails" in reply:
        raise AssertionError("in the Worker, %s: %s" % (expression, reply["exceptionDetails"]))
    return reply["result"].get("value")


# Frames of each track the Worker has made (its pieces are 16-bit stereo).
MADE = "typeof made === 'undefined' ? null : made.map(pieces => pieces.reduce((n, piece) => n + piece.length / 2, 0))"


class WholeShows(PageCase, unittest.TestCase):
    page = PAGE

    def wait_for_the_music(self, visit, worker):
        """Until the Worker has made both tracks: the sanitized Worker makes them more slowly than the show plays
        them, so the visitor's click waits for it. Returns the seconds it took from the prompt."""
        wanted = [len(self.page.first) // FRAME, len(self.page.second) // FRAME]
        began = time.monotonic()
        while in_worker(visit, worker, MADE) != wanted:
            self.assertLess(time.monotonic() - began, MUSIC_MADE_SECONDS,
                            "the Worker made %r of %r frames" % (in_worker(visit, worker, MADE), wanted))
            self.assertEqual(visit.message(), None)
            time.sleep(0.5)
        return time.monotonic() - began

    def test_two_shows_and_the_end_leave_no_report_in_the_page_or_the_worker(self):
        visit = self.visit()
        visit.wait_state("prompt")
        worker = worker_session(visit)
        seconds = self.wait_for_the_music(visit, worker)
        music = (len(self.page.first) + len(self.page.second)) / FRAME / 44100
        print("the sanitized Worker made both tracks (%.1f s of music) in %.1f s after the prompt: %.2f times real"
              " time" % (music, seconds, music / seconds))

        self.begin(visit, "window")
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
        visit.tab.click("#again")
        self.begin(visit, "window")
        visit.tab.wait_for("window.__vimbraAudio.contexts.length === 2 && window.__vimbraAudio.showTime() > %f"
                           % (self.page.seconds() + 1.0), self.page.seconds() + 60)
        self.assertEqual(visit.tab.state(), "playing", visit.message())
        visit.tab.key("Escape")
        visit.wait_state("ended", timeout=10)
        self.assertEqual(visit.exceptions(), [])

        # Nothing of either show is left but what the program keeps for the page's life.
        self.assertEqual(visit.tab.evaluate("Module._vimbra_leak_check()"), 0, reports(visit.browser.console()))
        self.assertEqual(in_worker(visit, worker, "Module._vimbra_leak_check()"), 0, reports(visit.browser.console()))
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
        visit.tab.wait_for("document.getElementById('tracks-progress').value > 0", MUSIC_MADE_SECONDS)
        self.assertEqual(in_worker(visit, worker, "(() => { Module._malloc(1000); return Module._vimbra_leak_check(); })()"), 1)
        # ASan ends the program after its report, which the evaluation sees as an exit.
        with self.assertRaisesRegex(browser.ProtocolError, "ExitStatus"):
            visit.tab.evaluate("(() => { const p = Module._malloc(16); Module._free(p); Module._free(p); })()")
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
