"""The Windows platform files run for real: the cross-compiled test program under Wine on a private X desktop."""

import os
import queue
import subprocess
import threading
import unittest

from support.harness import PROMPT_TITLE, Wine

DRIVER = os.environ.get("VIMBRA_WIN32_DRIVER", "")
ASSET_DIR = os.environ.get("VIMBRA_ASSET_DIR", "")
EVENT_URL = os.environ.get("VIMBRA_EVENT_URL", "")

RELABELLED = "box %s|Which?|6=Fullscreen|7=Window|2=Exit" % PROMPT_TITLE
STOCK = "box Stock box|Stock?|6=&Yes|7=&No|2=Cancel"


wine = None


def setUpModule():
    global wine
    wine = Wine()


def tearDownModule():
    wine.close()


def windows_path(path):
    """The host path as Wine's Z: drive shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Driver:
    """One run of the test program; its findings arrive line by line on stdout."""

    def __init__(self, *args):
        self.proc = subprocess.Popen(["wine", DRIVER, *args], env=wine.env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))

    def next_line(self, timeout=30.0):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return None

    def finish(self, timeout=30.0):
        """Exit status and stderr, once the program has ended."""
        try:
            _, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("the test program did not end")
        return self.proc.returncode, err

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()


def click_close_box(title):
    """Clicks the close box that the window manager draws at the right end of the title bar."""
    window = wine.desktop.find_window(title)
    if window is None:
        raise AssertionError("no window titled %r" % title)
    x, y, width, _ = wine.desktop.geometry(window)
    out = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=wine.desktop.env,
                         capture_output=True, text=True, check=True).stdout
    _, right, top, _ = (int(v) for v in out.split("=")[1].split(","))
    wine.desktop.xdotool("mousemove", "--sync", str(x + width + right - 11), str(y - top // 2))
    wine.desktop.xdotool("click", "1")


class Prompt(unittest.TestCase):
    # How a person answers, and the answer the prompt must give for it.
    ANSWERS = [
        ("enter on the default button", ["Return"], "fullscreen"),
        ("the second button", ["Tab", "Return"], "window"),
        ("the third button", ["Tab", "Tab", "Return"], "exit"),
        ("escape", ["Escape"], "exit"),
        ("the close box", None, "exit"),
    ]

    def test_relabelled_box_gives_each_answer_its_code_and_leaves_no_hook_behind(self):
        for name, keys, code in self.ANSWERS:
            with self.subTest(name), Driver("prompt") as run:
                self.assertEqual(run.next_line(), RELABELLED)
                if keys is None:
                    click_close_box(PROMPT_TITLE)
                else:
                    wine.press(PROMPT_TITLE, keys)
                self.assertEqual(run.next_line(), "result " + code)
                self.assertEqual(run.next_line(), "property gone")
                # A hook left installed would relabel this one too.
                self.assertEqual(run.next_line(), STOCK)
                wine.press("Stock box", ["Escape"])
                self.assertEqual(run.next_line(), "second 2")
                self.assertEqual(run.finish()[0], 0)


class FailureReport(unittest.TestCase):
    def test_a_failure_is_shown_in_a_box_and_written_on_stderr(self):
        message = "no audio output device"
        run = Driver("failure", message)
        self.addCleanup(run.kill)
        self.assertEqual(run.next_line(), "box vimbra-invitation|%s|1=OK" % message)
        self.assertIsNone(run.next_line(timeout=0.5), "the box must wait for the viewer")
        wine.press("vimbra-invitation", ["Return"])
        self.assertEqual(run.next_line(), "dismissed")
        status, err = run.finish()
        self.assertEqual(status, 1)
        self.assertIn("vimbra-invitation: %s\n" % message, err)


class PageOpener(unittest.TestCase):
    def test_the_event_page_reaches_the_host_browser_launcher_once(self):
        run = Driver("open")
        self.addCleanup(run.kill)
        self.assertEqual(run.next_line(), "asked")
        self.assertEqual(run.finish()[0], 0)
        wine.wait_idle()
        self.assertEqual(wine.opened(), ["1:" + EVENT_URL])


class Embedding(unittest.TestCase):
    def test_every_embedded_asset_has_the_bytes_and_size_of_its_file(self):
        files = ["font.ttf", "jingle.flac", "soundtrack.flac", "icon.png"]
        run = Driver("assets", *(windows_path(os.path.join(ASSET_DIR, f)) for f in files))
        self.addCleanup(run.kill)
        lines = [run.next_line() for _ in files]
        self.assertEqual(run.finish()[0], 0)
        expected = ["asset %s %d equal" % (f.split(".")[0], os.path.getsize(os.path.join(ASSET_DIR, f)))
                    for f in files]
        self.assertEqual(lines, expected)


def load_tests(loader, tests, pattern):
    # The opener's check waits until the prefix is idle, after which Wine starts cold (seconds a run): last.
    suite = unittest.TestSuite()
    for case in (Embedding, FailureReport, Prompt, PageOpener):
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


if __name__ == "__main__":
    unittest.main()
