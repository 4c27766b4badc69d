"""The built executable under a real X server: prompt answers, window modes, keys, exit status."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from support import show
from support.harness import EVENT_URL, EXE, PROMPT_TITLE, WINDOW_TITLE, Desktop, IntroRun, read_text, wait_until
from support.harness import wave_output

# How long a second launch, if there were one, would take to show: a launch is a fork and a tiny script.
QUIET = 0.5


class PromptAnswers(unittest.TestCase):
    def run_choice(self, choice, screen=(1280, 720)):
        desktop = Desktop(*screen).__enter__()
        self.addCleanup(desktop.__exit__)
        run = IntroRun(desktop)
        self.addCleanup(run.close)
        run.answer_prompt(choice)
        return desktop, run

    def test_enter_opens_a_fullscreen_window_of_the_screen_size(self):
        desktop, run = self.run_choice("Fullscreen")
        window = run.intro_window()
        self.assertEqual(desktop.geometry(window)[2:], (1280, 720))
        run.key("Escape")
        self.assertEqual(run.wait(10), 0)

    def test_window_button_gives_an_800_by_600_window(self):
        desktop, run = self.run_choice("Window")
        window = run.intro_window()
        self.assertEqual(desktop.geometry(window)[2:], (800, 600))
        self.assertIsNone(desktop.find_window(PROMPT_TITLE, timeout=0.1), "the prompt is still on the screen")
        run.key("Escape")
        self.assertEqual(run.wait(10), 0)

    def test_the_prompt_shows_its_whole_caption_and_the_intros_icon(self):
        desktop = Desktop().__enter__()
        self.addCleanup(desktop.__exit__)
        run = IntroRun(desktop)
        self.addCleanup(run.close)
        prompt = desktop.find_window(PROMPT_TITLE)
        self.assertIsNotNone(prompt, "the prompt did not appear")
        caption = self.title_ink(desktop, prompt)

        # The same caption on a window wide enough for the window manager to draw it whole.
        reference = subprocess.Popen(["xmessage", "-title", PROMPT_TITLE, "-geometry", "1000x60+0+0", "-"],
                                     env=desktop.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        self.addCleanup(reference.stdin.close)
        self.addCleanup(reference.wait)
        self.addCleanup(reference.kill)
        deadline = time.monotonic() + 10
        wide = None
        while wide is None and time.monotonic() < deadline:
            found = desktop.xdotool("search", "--onlyvisible", "--name", "^%s$" % PROMPT_TITLE, check=False)
            wide = next((w for w in found.split() if w != prompt), None)
            time.sleep(0.1)
        self.assertIsNotNone(wide, "the reference window did not appear")
        self.assertTrue(caption, "no caption in the prompt's title bar")
        self.assertEqual(caption, self.title_ink(desktop, wide), "the prompt's caption is not drawn whole")

        # The icon's smallest picture, in the corner the dark blue field of the intro's mark.
        out = subprocess.run(["xprop", "-id", prompt, "-notype", "-f", "_NET_WM_ICON", "32c", " $0+", "_NET_WM_ICON"],
                             env=desktop.env, capture_output=True, text=True).stdout
        values = [int(v) for v in out.split(None, 1)[1].split(",")[:3]] if "," in out else []
        self.assertEqual(values, [16, 16, 0xFF00082F], out[:200])

    @staticmethod
    def title_ink(desktop, window):
        """The light pixels of the active window's caption, relative to the caption's own top-left corner."""
        if not desktop.focus(window):
            return set()
        x, y, w, _ = desktop.geometry(window)

        def ink():
            shot = desktop.screenshot()
            # Between the title bar's icon on the left and its buttons on the right.
            light = {(px, py) for py in range(max(0, y - 22), y) for px in range(x + 22, x + w - 60)
                     if min(shot.pixel(px, py)) > 200}
            if not light:
                return set()
            left, top = min(p[0] for p in light), min(p[1] for p in light)
            return {(px - left, py - top) for px, py in light}

        # The window manager redraws the caption as the window becomes active: light ink (an active caption's)
        # that two screenshots in a row agree on is the drawn caption.
        previous, current = None, ink()
        deadline = time.monotonic() + 10
        while (not current or current != previous) and time.monotonic() < deadline:
            time.sleep(0.2)
            previous, current = current, ink()
        return current

    def test_the_prompt_goes_with_an_intro_that_is_killed(self):
        # The prompt runs in a process of its own: it must not stay on the screen, answering nobody, whatever
        # signal dispositions the intro was started with (an ignored SIGTERM survives fork and exec).
        for started, prefix in [("plainly", ()), ("with SIGTERM ignored", ("sh", "-c", "trap '' TERM; exec \"$0\""))]:
            with self.subTest(started=started), Desktop() as desktop:
                run = IntroRun(desktop, command_prefix=prefix)
                self.addCleanup(run.close)
                self.assertIsNotNone(desktop.find_window(PROMPT_TITLE, 30.0), "the prompt did not appear")
                run.kill()
                self.assertTrue(wait_until(lambda: desktop.find_window(PROMPT_TITLE, timeout=0.1) is None, 10.0),
                                "the prompt stayed after its intro was killed")

    def test_a_prompt_that_ends_without_an_answer_ends_the_run_with_one_line(self):
        # Its box destroyed from outside (a window manager's kill, xkill), or its process killed (the OOM killer):
        # the display is still there, so the run must not say it is missing.
        def kill_the_box(desktop, run, prompt):
            desktop.xdotool("windowkill", prompt)

        def kill_its_process(desktop, run, prompt):
            children = read_text("/proc/%d/task/%d/children" % (run.proc.pid, run.proc.pid)).split()
            self.assertEqual(len(children), 1, "the prompt's process: %r" % children)
            os.kill(int(children[0]), signal.SIGKILL)

        for end in (kill_the_box, kill_its_process):
            with self.subTest(end=end.__name__), Desktop() as desktop:
                run = IntroRun(desktop)
                self.addCleanup(run.close)
                prompt = desktop.find_window(PROMPT_TITLE, 30.0)
                self.assertIsNotNone(prompt, "the prompt did not appear")
                end(desktop, run, prompt)
                self.assertEqual(run.wait(15), 1, run.report())
                self.assertEqual(run.stderr().strip().splitlines()[-1:],
                                 ["vimbra-invitation: the prompt ended without an answer"], run.stderr())
                self.assertEqual(run.stderr().count("vimbra-invitation:"), 1, run.stderr())
                self.assertIsNone(desktop.find_window(WINDOW_TITLE, timeout=0.2), "a show began")

    def test_nothing_of_the_sound_is_opened_before_the_viewer_chooses_the_show(self):
        # OpenAL's wave driver writes its file from the moment the device opens: while the prompt waits, and after
        # Exit, there must be none. The window's run is the check that the recording would have shown.
        for choice, opened in [("Exit", False), ("Window", True)]:
            with self.subTest(choice=choice), Desktop() as desktop:
                recording = os.path.join(desktop.tmp, "played.wav")
                run = IntroRun(desktop, wave_output(desktop, recording))
                self.addCleanup(run.close)
                self.assertIsNotNone(desktop.find_window(PROMPT_TITLE, 30.0), "the prompt did not appear")
                time.sleep(3.0)
                self.assertFalse(os.path.exists(recording), "the device was opened while the prompt waited")
                run.answer_prompt(choice)
                if opened:
                    run.intro_window()
                    self.assertTrue(wait_until(lambda: os.path.exists(recording) and os.path.getsize(recording)
                                               > 44100, 10.0), "the show played nothing")
                    run.key("Escape")
                self.assertEqual(run.wait(15), 0, run.report())
                self.assertEqual(os.path.exists(recording), opened, "the device after %s" % choice)

    def test_exit_and_escape_end_the_run_without_a_window(self):
        for choice in ("Exit", "Escape"):
            with self.subTest(choice=choice):
                desktop, run = self.run_choice(choice)
                self.assertEqual(run.wait(10), 0)
                self.assertIsNone(desktop.find_window("VIMBRA 2021 INVITATION", timeout=0.5))
                self.assertEqual(run.stderr().count("vimbra-invitation:"), 0, run.stderr())


class IntroKeys(unittest.TestCase):
    def start(self, choice, **run_args):
        self.desktop = Desktop().__enter__()
        self.addCleanup(self.desktop.__exit__)
        self.run_ = IntroRun(self.desktop, **run_args)
        self.addCleanup(self.run_.close)
        self.run_.answer_prompt(choice)
        window = self.run_.intro_window()
        self.assertTrue(self.desktop.focus(window), "the intro window never got the keyboard focus")
        return window

    def wait_opened(self, count, timeout=10.0):
        """The launches so far, once there are count of them (or at the deadline), and after a quiet moment in
        which one more would have shown."""
        wait_until(lambda: len(self.run_.opened()) >= count, timeout)
        time.sleep(QUIET)
        return self.run_.opened()

    def test_escape_in_the_intro_ends_it_at_once_with_status_0(self):
        self.start("Window")
        pressed = time.monotonic()
        self.run_.key("Escape")
        self.assertEqual(self.run_.wait(10), 0)
        # Generous for a loaded machine; a run that ignored the key would go on for 37 s.
        self.assertLess(time.monotonic() - pressed, 3.0)

    def test_f_in_a_window_opens_the_page_once_and_the_intro_goes_on(self):
        window = self.start("Window")
        self.run_.key("f")
        self.assertEqual(self.wait_opened(1), ["1:" + EVENT_URL])
        self.assertIsNone(self.run_.proc.poll(), "the intro stopped")

        # Held down while auto-repeat and mouse motion keep events coming: still one more page, not dozens.
        # A second client listening on the window counts the presses the server sent it.
        seen = os.path.join(self.desktop.tmp, "xev.log")
        with open(seen, "w") as out:
            witness = subprocess.Popen(["xev", "-id", window, "-event", "keyboard"], env=self.desktop.env,
                                       stdout=out, stderr=subprocess.DEVNULL)
        self.addCleanup(witness.kill)
        # Listening once a Shift press (which the intro ignores) shows up.
        self.assertTrue(wait_until(lambda: self.desktop.xdotool("key", "shift") == "" and "Shift" in read(seen),
                                   10.0, interval=0.2), "the witness never listened")
        x, y, w, h = self.desktop.geometry(window)
        self.desktop.xdotool("keydown", "f")
        for i in range(20):
            self.desktop.xdotool("mousemove", str(x + 100 + 10 * i), str(y + 100 + 5 * i))
            time.sleep(0.05)
        # Held past the server's auto-repeat delay (660 ms), so repeats do come.
        time.sleep(0.8)
        self.desktop.xdotool("keyup", "f")
        self.assertEqual(self.wait_opened(2), ["1:" + EVENT_URL] * 2)
        witness.terminate()
        witness.wait()
        presses = sum(1 for event in read(seen).split("\n\n")
                      if event.strip().startswith("KeyPress") and "(keysym 0x66, f)" in event)
        self.assertGreaterEqual(presses, 3, "the key's auto-repeat never reached the window")
        self.assertIsNone(self.run_.proc.poll(), "the intro stopped")
        # The launchers have exited; none may linger as a zombie child of the intro.
        wait_until(lambda: not self.children("Z"), 5.0)
        self.assertEqual(self.children("Z"), [])
        self.run_.key("Escape")
        self.assertEqual(self.run_.wait(10), 0)

    def children(self, state=""):
        """The ps states of the intro's child processes that begin with state."""
        states = subprocess.run(["ps", "-o", "stat=", "--ppid", str(self.run_.proc.pid)],
                                capture_output=True, text=True).stdout.split()
        return [s for s in states if s.startswith(state)]

    def test_the_browser_gets_the_users_accessibility_setting_not_the_prompts(self):
        # The prompt turns the accessibility bridge off for itself only.
        for users_value, seen in ((None, "unset"), ("1", "1")):
            with self.subTest(users_value=users_value):
                if users_value is None:
                    self.start("Window", drop_env=("NO_AT_BRIDGE",))
                else:
                    self.start("Window", extra_env={"NO_AT_BRIDGE": users_value})
                self.run_.key("f")
                deadline = time.monotonic() + 5
                while not self.run_.opened_env() and time.monotonic() < deadline:
                    time.sleep(0.1)
                self.assertEqual(self.run_.opened_env(), ["NO_AT_BRIDGE=" + seen])
                self.run_.key("Escape")
                self.assertEqual(self.run_.wait(10), 0)
                self.doCleanups()

    def test_no_room_for_a_reaper_or_a_launcher_leaves_the_show_running(self):
        group = PidsGroup("vimbra-e2e-%d" % os.getpid())
        if group.unusable and os.geteuid() != 0:
            self.skipTest(group.unusable)
        self.assertIsNone(group.unusable)
        self.addCleanup(group.remove)
        window = self.start("Window")
        # The intro ends before its group goes, so the group is empty by then.
        self.addCleanup(self.run_.kill)
        group.add(self.run_.proc.pid)
        # Past the hand-over, whose soundtrack starts a thread of its own: from then on only the page key
        # makes processes, so the group's count of refused ones counts the presses handled.
        screen = show.Screen(self.desktop, window)
        refusals = [checks for _, _, state, checks in show.CUES if state == "Refusals"]
        self.assertTrue(wait_until(lambda: any(not show.cue_problems(screen, screen.picture()[2], checks)
                                               for checks in refusals), 20.0), "the refusals never showed")

        # Room for the launcher, none for the thread that would wait for it: the launcher stays a zombie.
        group.limit(group.current() + 1)
        self.run_.key("f")
        self.assertTrue(wait_until(lambda: self.children("Z"), 10.0), "the launcher was reaped or never ran")
        self.assertEqual(self.run_.opened(), ["1:" + EVENT_URL])
        self.assertIsNone(self.run_.proc.poll(), "the intro ended when the reaper could not start")
        self.assertEqual(group.refused(), 1, "only the reaper's thread was to be refused")

        # No room for a launcher at all: each press fails, one line says so.
        group.limit(1)
        self.run_.key("f", "f", "f")
        # The first refusal prints the line, yet the other two presses may still be on their way: lifting the
        # limit before they are handled would let them open pages.
        self.assertTrue(wait_until(lambda: group.refused() >= 4, 10.0), "refused %d" % group.refused())
        self.assertEqual(group.refused(), 4)
        self.assertIn("cannot start xdg-open", self.run_.stderr())
        # Room again: this press opens the page.
        group.limit("max")
        self.run_.key("f")
        self.assertEqual(self.wait_opened(2), ["1:" + EVENT_URL] * 2)
        self.assertIsNone(self.run_.proc.poll(), "the intro ended when the launcher could not start")
        self.assertEqual(self.run_.stderr().count("cannot start xdg-open"), 1, self.run_.stderr())
        self.run_.key("Escape")
        self.assertEqual(self.run_.wait(10), 0)

    def test_f_in_fullscreen_closes_the_window_and_opens_the_page(self):
        self.start("Fullscreen")
        self.run_.key("f")
        self.assertEqual(self.run_.wait(10), 0)
        self.assertEqual(self.wait_opened(1), ["1:" + EVENT_URL])


class Failures(unittest.TestCase):
    def test_without_a_display_one_line_and_a_failure_status(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        result = subprocess.run([EXE], env=env, capture_output=True, text=True, timeout=30)
        self.assertGreater(result.returncode, 0, "must fail by status, not by a signal")
        self.assertEqual(result.stderr.strip().splitlines()[-1], "vimbra-invitation: cannot open the display")
        self.assertEqual(result.stderr.count("vimbra-invitation:"), 1)

    def test_no_audio_device_ends_the_run_with_one_line_before_the_show(self):
        # The wave backend without a file, and ALSA on a machine without a sound card, both open no device.
        cases = [("wave", "[wave]\n")]
        if not os.path.exists("/proc/asound/cards"):
            cases.append(("alsa", ""))
        for driver, config in cases:
            with self.subTest(driver=driver), Desktop() as desktop:
                conf = os.path.join(desktop.tmp, "alsoft.conf")
                with open(conf, "w") as f:
                    f.write(config)
                run = IntroRun(desktop, {"ALSOFT_DRIVERS": driver, "ALSOFT_CONF": conf})
                try:
                    run.answer_prompt("Window")
                    status = run.wait(15)
                    self.assertEqual(status, 1, "the intro did not end by itself with a failure status")
                    lines = run.stderr().splitlines()
                    self.assertEqual(lines[-1], "vimbra-invitation: no audio output device", lines)
                    self.assertEqual(run.stderr().count("vimbra-invitation:"), 1, lines)
                    # No report of each failing OpenAL call: at most the library's own reason and ALSA's probe.
                    self.assertNotIn("OpenAL call failed", run.stderr())
                    self.assertLessEqual(len(lines), 12, lines)
                    self.assertIsNone(desktop.find_window(WINDOW_TITLE, timeout=0.2), "the show had begun")
                finally:
                    run.close()

    def test_a_wayland_display_without_x_gives_one_line_not_a_crash(self):
        self.assertIsNotNone(shutil.which("weston"), "weston is missing: scripts/setup-packages.sh test installs it")
        runtime = tempfile.mkdtemp(prefix="vimbra-wayland-")
        self.addCleanup(shutil.rmtree, runtime, True)
        os.chmod(runtime, 0o700)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_RUNTIME_DIR"] = runtime
        weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=vimbra-test", "--idle-time=0"],
                                  env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(weston.wait, 5)
        self.addCleanup(weston.terminate)
        socket = os.path.join(runtime, "vimbra-test")
        deadline = time.monotonic() + 10
        while not os.path.exists(socket) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertTrue(os.path.exists(socket), "weston did not start")

        env["WAYLAND_DISPLAY"] = "vimbra-test"
        result = subprocess.run([EXE], env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr.strip().splitlines()[-1], "vimbra-invitation: cannot open the display")
        self.assertEqual(result.stderr.count("vimbra-invitation:"), 1)


class PidsGroup:
    """A control group of the pids controller for one test, made directly under the root of a hierarchy that
    has the controller: a cgroup v1 hierarchy of its own, or the unified (v2) one, where the controller is
    first enabled for the root's children if it is not already. unusable says why when none can be made."""

    def __init__(self, name):
        self.path, self.enabled_in, self.unusable = None, None, None
        root = self.hierarchy()
        if root is None:
            self.unusable = "no cgroup hierarchy here has the pids controller (/proc/self/mounts)"
            return
        try:
            if os.path.exists(os.path.join(root, "cgroup.subtree_control")):
                if "pids" not in read(os.path.join(root, "cgroup.subtree_control")).split():
                    write(os.path.join(root, "cgroup.subtree_control"), "+pids")
                    self.enabled_in = root
            path = os.path.join(root, name)
            os.mkdir(path)
            self.path = path
        except OSError as error:
            self.unusable = "cannot make a pids cgroup under %s: %s" % (root, error)
            self.remove()

    @staticmethod
    def hierarchy():
        """Where the pids controller is mounted: a v1 hierarchy with it, else a v2 one that offers it."""
        with open("/proc/self/mounts") as f:
            mounts = [line.split()[1:4] for line in f]
        for point, kind, options in mounts:
            if kind == "cgroup" and "pids" in options.split(","):
                return point
        for point, kind, _ in mounts:
            controllers = os.path.join(point, "cgroup.controllers")
            if kind == "cgroup2" and os.path.exists(controllers) and "pids" in read(controllers).split():
                return point
        return None

    def add(self, pid):
        write(os.path.join(self.path, "cgroup.procs"), str(pid))

    def current(self):
        return int(read(os.path.join(self.path, "pids.current")))

    def refused(self):
        """How many times the group refused a new process or thread (pids.events)."""
        return int(read(os.path.join(self.path, "pids.events")).split()[1])

    def limit(self, value):
        write(os.path.join(self.path, "pids.max"), str(value))

    def remove(self):
        if self.path:
            # Emptied when its last process has ended and been reaped: moments after a kill.
            wait_until(lambda: rmdir(self.path), 10.0, interval=0.1)
        if self.enabled_in:
            try:
                write(os.path.join(self.enabled_in, "cgroup.subtree_control"), "-pids")
            except OSError:
                pass  # another group of someone else's uses it now


def rmdir(path):
    try:
        os.rmdir(path)
        return True
    except FileNotFoundError:
        return True
    except OSError:
        return False


def read(path):
    with open(path) as f:
        return f.read().strip()


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


if __name__ == "__main__":
    unittest.main()
