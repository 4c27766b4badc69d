"""vimbra-capture refuses a bad command line, an unwritable path or a missing display: one line, a non-zero status,
no file left behind; Ctrl-C mid-way removes the partial video."""

import os
import signal
import subprocess
import tempfile
import time
import unittest

EXE = os.environ.get("VIMBRA_CAPTURE_EXE", "")

# (arguments, what the one line says, status); paths are relative to a fresh empty folder.
BAD = [
    ([], "no OUTPUT given: name a .mp4 or .mkv file", 2),
    (["show.avi"], 'OUTPUT must end in .mp4 or .mkv (got "show.avi")', 2),
    (["--fps", "25", "show.mp4"], "--fps takes a divisor of 60, such as 60, 30 or 20 (got 25)", 2),
    (["--size", "1280x721", "show.mp4"], "--size takes even sides from 16 to 8192 pixels (got 1280x721)", 2),
    (["--size", "huge", "show.mp4"], '--size takes WIDTHxHEIGHT, such as 1920x1080 (got "huge")', 2),
    (["--at", "tomorrow", "show.mp4"], "--at takes an ISO 8601 time with its zone", 2),
    (["--hold", "-1", "show.mp4"], '--hold takes seconds from 0 to 86400 (got "-1")', 2),
    (["--hold"], "--hold needs a value", 2),
    (["--loop", "show.mp4"], "unknown option --loop", 2),
    (["a.mp4", "b.mkv"], 'one OUTPUT only (got "a.mp4" and "b.mkv")', 2),
    (["no/such/folder/show.mp4"], "cannot write no/such/folder/show.mp4: No such file or directory", 1),
    (["--stills", "file.txt", "show.mp4"], "cannot write stills into file.txt", 1),
]


class Invocations(unittest.TestCase):
    def run_capture(self, args, env=None, cwd=None):
        return subprocess.run([EXE] + args, capture_output=True, text=True, timeout=60, cwd=cwd, env=env)

    def test_bad_invocations_give_one_line_and_a_status_before_any_work(self):
        for args, says, status in BAD:
            with self.subTest(args=args), tempfile.TemporaryDirectory() as folder:
                with open(os.path.join(folder, "file.txt"), "w") as f:
                    f.write("not a folder")
                started = time.monotonic()
                run = self.run_capture(args, cwd=folder)
                self.assertEqual(run.returncode, status, run.stderr)
                lines = run.stderr.splitlines()
                self.assertEqual(len(lines), 1, run.stderr)
                self.assertTrue(lines[0].startswith("vimbra-capture: " + says), lines[0])
                self.assertEqual(sorted(os.listdir(folder)), ["file.txt"], "left something behind")
                self.assertLess(time.monotonic() - started, 10, "did work before refusing")

    def test_help_prints_the_usage(self):
        run = self.run_capture(["--help"])
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stdout.strip(), "usage: vimbra-capture [--size WxH] [--fps N] [--at TIME] "
                                             "[--hold SECONDS] [--stills DIR] OUTPUT")

    def test_without_a_display_it_says_so(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        with tempfile.TemporaryDirectory() as folder:
            run = self.run_capture(["show.mp4"], env=env, cwd=folder)
            self.assertEqual(run.returncode, 1)
            self.assertEqual(run.stderr.splitlines(),
                             ["vimbra-capture: needs an X display for OpenGL; where there is none, run it under "
                              "xvfb-run -a"])
            self.assertEqual(os.listdir(folder), [])

    def test_ctrl_c_mid_way_removes_the_partial_file(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "show.mkv")
            proc = subprocess.Popen([EXE, "--size", "640x360", out], stderr=subprocess.PIPE, text=True)
            # Wait until the file holds encoded frames, then interrupt as a terminal's Ctrl-C would.
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and (not os.path.exists(out) or os.path.getsize(out) < 20000):
                time.sleep(0.1)
            self.assertTrue(os.path.exists(out), "no partial file to remove")
            proc.send_signal(signal.SIGINT)
            _, err = proc.communicate(timeout=60)
            self.assertEqual(proc.returncode, 130, err)
            self.assertIn("vimbra-capture: interrupted; removed the unfinished " + out, err)
            self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
