"""The Windows release as a visitor runs it: the executable unpacked from the zip, under Wine on a private X
desktop, answered with the keyboard; its picture at the cue times and the sound SDL's disk driver recorded."""

import fcntl
import itertools
import os
import subprocess
import unittest
import zipfile

from support.harness import PROMPT_TITLE, WINDOW_TITLE, Wine, wait_until
from support.pause import watch_paused
from support.show import HAND_OFF, Screen, lit, watch_show
from support.sound import FRAME, RATE, check_sequence, decoded, first_sound

ZIP = os.environ.get("VIMBRA_WINDOWS_ZIP", "")
ASSETS = os.environ.get("VIMBRA_ASSET_DIR", "")
EVENT_URL = os.environ.get("VIMBRA_EVENT_URL", "")


wine = None
RUNS = itertools.count(1)


def setUpModule():
    global wine
    if not ZIP or not os.path.exists(ZIP):
        raise RuntimeError("VIMBRA_WINDOWS_ZIP names no release zip: %r" % ZIP)
    wine = Wine()
    with zipfile.ZipFile(ZIP) as z:
        z.extractall(os.path.join(wine.desktop.tmp, "release"))
        wine.exe = os.path.join(wine.desktop.tmp, "release", next(n for n in z.namelist() if n.endswith(".exe")))


def tearDownModule():
    wine.close()


class Run:
    """One run of the released intro, its sound recorded by SDL's disk driver (SDL's own variables)."""

    def __init__(self, audio="disk", recording=None):
        self.recording = recording or os.path.join(wine.desktop.tmp, "run%d.raw" % next(RUNS))
        # SDL_DISKAUDIODELAY stays unset: SDL 2.26 reads it into the buffer that holds the file's name.
        env = dict(wine.env, SDL_AUDIODRIVER=audio, SDL_DISKAUDIOFILE="Z:" + self.recording.replace("/", "\\"))
        self.stderr_path = self.recording + ".stderr"
        self.stderr_file = open(self.stderr_path, "w")
        self.proc = subprocess.Popen(["wine", wine.exe], env=env, cwd=os.path.dirname(wine.exe),
                                     stdout=subprocess.DEVNULL, stderr=self.stderr_file)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.stderr_file.close()

    def stderr(self):
        self.stderr_file.flush()
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def answer(self, keys):
        """Answers the prompt box as a keyboard user: Enter on the default, Tab to the next button."""
        wine.press(PROMPT_TITLE, keys, self.stderr)

    def window(self, timeout=30.0):
        return wine.desktop.find_window(WINDOW_TITLE, timeout)

    def wait(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def lines(self):
        """What the program itself wrote on stderr: its lines start with its name."""
        return [line for line in self.stderr().splitlines() if line.startswith("vimbra-invitation:")]


def waited(condition, timeout, what):
    value = wait_until(condition, timeout, interval=0.1)
    if not value:
        raise AssertionError("timed out waiting for %s" % what)
    return value


def letterboxed(window, size=(800, 600)):
    """Where the 800 x 600 picture lies in a window: (left, top, scale) on the screen."""
    x, y, w, h = wine.desktop.geometry(window)
    scale = min(w / size[0], h / size[1])
    return x + (w - size[0] * scale) / 2, y + (h - size[1] * scale) / 2, scale


class RecordingClock:
    """Seconds of jingle the device has taken so far, read off the growing recording."""

    def __init__(self, path, jingle):
        self.path = path
        self.lead = first_sound(jingle)  # the jingle's own silence before its first note
        self.onset = None

    def started(self):
        if self.onset is None and os.path.exists(self.path):
            with open(self.path, "rb") as f:
                self.onset = first_sound(f.read())
        return self.onset is not None

    def __call__(self):
        return (os.path.getsize(self.path) - self.onset + self.lead) / FRAME / RATE


class WindowedShow(unittest.TestCase):
    def test_the_whole_show_in_a_window_in_picture_and_exact_sound(self):
        run = Run()
        self.addCleanup(run.close)
        run.answer(["Tab", "Return"])
        window = run.window()
        self.assertIsNotNone(window, "no intro window: %r" % run.stderr())
        self.assertEqual(wine.desktop.geometry(window)[2:], (800, 600))
        # The show keeps time with its sound, and SDL's disk driver takes the sound a little slower than real
        # time: the show's own clock is the recording, counted from the jingle's first sample.
        jingle = decoded(os.path.join(ASSETS, "jingle.flac"))
        clock = RecordingClock(run.recording, jingle)
        waited(clock.started, 30, "the jingle in the recording")
        screen = Screen(wine.desktop, window, clock)
        screen.start = (0.0, 0.0)
        failures, seen = watch_show(screen)
        print("\n".join(seen))
        self.assertIsNone(run.proc.poll(), "the intro ended on its own: %r" % run.stderr())

        # F opens the event page once, and the window stays.
        wine.desktop.xdotool("windowactivate", "--sync", window, check=False)
        wine.desktop.xdotool("key", "f")
        waited(lambda: wine.opened(), 20, "the page opener")
        self.assertIsNone(run.proc.poll())

        wine.desktop.xdotool("key", "Escape")
        self.assertEqual(run.wait(20), 0, run.stderr())
        self.assertEqual(failures, [])
        self.assertEqual(wine.opened(), ["1:" + EVENT_URL])

        with open(run.recording, "rb") as f:
            raw = f.read()
        # The soundtrack follows within the frame that sees the hand-over's moment, at the latest.
        problem, found = check_sequence(raw, jingle, decoded(os.path.join(ASSETS, "soundtrack.flac")), HAND_OFF,
                                        HAND_OFF + 0.25)
        self.assertIsNone(problem, found)


class PausedShow(unittest.TestCase):
    def test_a_show_stopped_for_three_seconds_goes_on_with_its_music(self):
        # Stopped as a whole in the refusals, as a debugger or a frozen session would; the show's clock is its
        # recording, which SDL's disk driver does not make up.
        run = Run()
        self.addCleanup(run.close)
        run.answer(["Tab", "Return"])
        window = run.window()
        self.assertIsNotNone(window, "no intro window: %r" % run.stderr())
        jingle = decoded(os.path.join(ASSETS, "jingle.flac"))
        clock = RecordingClock(run.recording, jingle)
        waited(clock.started, 30, "the jingle in the recording")
        screen = Screen(wine.desktop, window, clock)
        screen.start = (0.0, 0.0)
        failures, seen, _ = watch_paused(screen, run.proc.pid, 8.0, 3.0, lambda: run.proc.poll() is None)
        print("\n".join(seen))
        self.assertIsNone(run.proc.poll(), "the intro ended on its own: %r" % run.stderr())
        wine.desktop.xdotool("windowactivate", "--sync", window, check=False)
        wine.desktop.xdotool("key", "Escape")
        self.assertEqual(run.wait(20), 0, run.stderr())
        self.assertEqual(run.lines(), [])
        self.assertEqual(failures, [])
        with open(run.recording, "rb") as f:
            raw = f.read()
        problem, found = check_sequence(raw, jingle, decoded(os.path.join(ASSETS, "soundtrack.flac")), HAND_OFF,
                                        HAND_OFF + 0.25)
        self.assertIsNone(problem, found)


class Answers(unittest.TestCase):
    def test_fullscreen_takes_the_desktop_and_letterboxes_the_picture(self):
        run = Run()
        self.addCleanup(run.close)
        run.answer(["Return"])
        window = run.window()
        self.assertIsNotNone(window, "no intro window: %r" % run.stderr())
        desktop_size = wine.desktop.size
        self.assertEqual(wine.desktop.geometry(window)[2:], desktop_size)
        # 1280 x 720 holds a 960 x 720 picture at 1.2 times, with black bars of 160 on each side: the question's
        # first letter is found where the letterboxed picture puts it, and nothing is drawn in the bars.
        left, top, scale = letterboxed(window)
        letter = (int(left + 100 * scale), int(top + 200 * scale), int(20 * scale), int(40 * scale))
        shot = waited(lambda: (lambda s: s if s.count(letter, lit) > 10 else None)(wine.desktop.screenshot()),
                          20, "the question's first letter")
        height = desktop_size[1]
        self.assertEqual(shot.count((0, 0, 160, height), lit) + shot.count((1120, 0, 160, height), lit), 0)
        wine.desktop.xdotool("key", "Escape")
        self.assertEqual(run.wait(20), 0, run.stderr())

    def test_exit_and_escape_on_the_prompt_end_with_status_zero_and_no_window(self):
        for name, keys in (("exit", ["Tab", "Tab", "Return"]), ("escape", ["Escape"])):
            with self.subTest(name):
                run = Run()
                self.addCleanup(run.close)
                run.answer(keys)
                self.assertEqual(run.wait(30), 0, run.stderr())
                self.assertIsNone(wine.desktop.find_window(WINDOW_TITLE, 0.5))

    def test_without_an_audio_device_one_line_a_box_and_status_one(self):
        run = Run(audio="no-such-driver")
        self.addCleanup(run.close)
        run.answer(["Tab", "Return"])
        wine.press("vimbra-invitation", ["Return"], run.stderr)
        self.assertEqual(run.wait(30), 1, run.stderr())
        self.assertEqual(run.lines(), ["vimbra-invitation: no audio output device"])
        self.assertIsNone(wine.desktop.find_window(WINDOW_TITLE, 0.5))


    def test_a_device_that_plays_nothing_closes_the_window_before_its_box(self):
        # SDL's disk driver writes into a pipe held open here, made as small as Linux allows before the program
        # opens it and never read: the device's first silence fills it long before the jingle starts, and the
        # jingle's clock never moves.
        fifo = os.path.join(wine.desktop.tmp, "stuck%d.fifo" % next(RUNS))
        os.mkfifo(fifo)
        pipe = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, pipe)
        fcntl.fcntl(pipe, getattr(fcntl, "F_SETPIPE_SZ", 1031), 4096)
        run = Run(recording=fifo)
        self.addCleanup(run.close)
        run.answer(["Tab", "Return"])
        self.assertIsNotNone(run.window(), "no intro window: %r" % run.stderr())
        self.assertIsNotNone(wine.desktop.find_window("vimbra-invitation", 30), "no box: %r" % run.stderr())
        # The box waits for the viewer; the window must be gone meanwhile, not hide the box or hold the screen.
        gone = wait_until(lambda: not wine.desktop.xdotool("search", "--onlyvisible", "--name", "^%s$" % WINDOW_TITLE,
                                                           check=False), 10, interval=0.1)
        self.assertTrue(gone, "the intro's window stays open under its failure box")
        wine.press("vimbra-invitation", ["Return"], run.stderr)
        self.assertEqual(run.wait(30), 1, run.stderr())
        self.assertEqual(run.lines(), ["vimbra-invitation: the audio output device plays nothing"])


if __name__ == "__main__":
    unittest.main()
