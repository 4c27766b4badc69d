"""The built executable under a real X server: prompt answers, window modes, keys, exit status."""

import os
import subprocess
import time
import unittest

from harness import EVENT_URL, EXE, PROMPT_TITLE, Desktop, IntroRun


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
        self.assertIsNotNone(window, "no intro window")
        self.assertEqual(desktop.geometry(window)[2:], (1280, 720))
        run.key("Escape")
        self.assertEqual(run.wait(10), 0)

    def test_window_button_gives_an_800_by_600_window(self):
        desktop, run = self.run_choice("Window")
        window = run.intro_window()
        self.assertIsNotNone(window, "no intro window")
        self.assertEqual(desktop.geometry(window)[2:], (800, 600))
        self.assertIsNone(desktop.find_window(PROMPT_TITLE, timeout=0.1), "the prompt is still on the screen")
        run.key("Escape")
        self.assertEqual(run.wait(10), 0)

    def test_exit_and_escape_end_the_run_without_a_window(self):
        for choice in ("Exit", "Escape"):
            with self.subTest(choice=choice):
                desktop, run = self.run_choice(choice)
                self.assertEqual(run.wait(10), 0)
                self.assertIsNone(desktop.find_window("VIMBRA 2021 INVITATION", timeout=0.5))
                self.assertEqual(run.stderr().count("vimbra-invitation:"), 0, run.stderr())


class IntroKeys(unittest.TestCase):
    def start(self, choice):
        self.desktop = Desktop().__enter__()
        self.addCleanup(self.desktop.__exit__)
        self.run_ = IntroRun(self.desktop)
        self.addCleanup(self.run_.close)
        self.run_.answer_prompt(choice)
        window = self.run_.intro_window()
        self.assertIsNotNone(window, "no intro window")
        self.desktop.xdotool("windowactivate", "--sync", window, check=False)
        time.sleep(0.5)
        return window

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
        time.sleep(1.0)
        self.assertEqual(self.run_.opened(), ["1:" + EVENT_URL])
        self.assertIsNone(self.run_.proc.poll(), "the intro stopped")

        # Held down while auto-repeat and mouse motion keep events coming: still one more page, not dozens.
        x, y, w, h = self.desktop.geometry(window)
        self.desktop.xdotool("keydown", "f")
        for i in range(20):
            self.desktop.xdotool("mousemove", str(x + 100 + 10 * i), str(y + 100 + 5 * i))
            time.sleep(0.05)
        time.sleep(0.8)
        self.desktop.xdotool("keyup", "f")
        time.sleep(0.5)
        self.assertEqual(self.run_.opened(), ["1:" + EVENT_URL] * 2)
        self.assertIsNone(self.run_.proc.poll(), "the intro stopped")
        # The launchers have exited; none may linger as a zombie child of the intro.
        children = subprocess.run(["ps", "-o", "stat=", "--ppid", str(self.run_.proc.pid)],
                                  capture_output=True, text=True).stdout.split()
        self.assertFalse([s for s in children if s.startswith("Z")], children)
        self.run_.key("Escape")
        self.assertEqual(self.run_.wait(10), 0)

    def test_f_in_fullscreen_closes_the_window_and_opens_the_page(self):
        self.start("Fullscreen")
        self.run_.key("f")
        self.assertEqual(self.run_.wait(10), 0)
        time.sleep(0.3)
        self.assertEqual(self.run_.opened(), ["1:" + EVENT_URL])


class Failures(unittest.TestCase):
    def test_without_a_display_one_line_and_a_failure_status(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        result = subprocess.run([EXE], env=env, capture_output=True, text=True, timeout=30)
        self.assertGreater(result.returncode, 0, "must fail by status, not by a signal")
        self.assertEqual(result.stderr.strip().splitlines()[-1], "vimbra-invitation: cannot open the display")
        self.assertEqual(result.stderr.count("vimbra-invitation:"), 1)

    def test_no_audio_device_ends_the_run_with_its_message(self):
        with Desktop() as desktop:
            conf = os.path.join(desktop.tmp, "alsoft.conf")
            with open(conf, "w") as f:
                f.write("[wave]\n")  # the wave backend without a file cannot open a device
            run = IntroRun(desktop, {"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": conf})
            try:
                run.answer_prompt("Window")
                self.assertIsNotNone(run.intro_window())
                status = run.wait(15)
                self.assertIsNotNone(status, "the intro froze instead of ending")
                self.assertNotEqual(status, 0)
                self.assertIn("vimbra-invitation: no audio output device", run.stderr())
            finally:
                run.close()


if __name__ == "__main__":
    unittest.main()
