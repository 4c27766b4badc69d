"""vimbra-capture refuses a bad command line, an unwritable path or a missing display: one line, a non-zero status,
no file left behind. A run that does not finish (refused, failed, interrupted) leaves an earlier video of the same
name as it was and removes only what it made. Any name a shell can give is written as that file, and the program
neither links nor loads an audio library."""

import os
import re
import signal
import subprocess
import tempfile
import time
import unittest

EXE = os.environ.get("VIMBRA_CAPTURE_EXE", "")
PROGRESS = re.compile(r"vimbra-capture: \d+/\d+ frames, ")  # the log's progress lines, every few seconds
# Sound libraries, and the sound servers' and drivers' clients they would bring.
AUDIO_LIBRARIES = ("libopenal", "libsfml-audio", "libSDL2", "libasound", "libpulse", "libjack", "libportaudio",
                   "libsndio")
MATROSKA = b"\x1a\x45\xdf\xa3"


def audio_libraries(names):
    return [n for n in names if os.path.basename(n).startswith(AUDIO_LIBRARIES)]

# (arguments, what the one line says, status); paths are relative to a fresh empty folder.
BAD = [
    ([], "no OUTPUT given: name a .mp4 or .mkv file", 2),
    (["show.avi"], 'OUTPUT must end in .mp4 or .mkv (got "show.avi")', 2),
    (["--fps", "25", "show.mp4"], "--fps takes a divisor of 60, such as 60, 30 or 20 (got 25)", 2),
    (["--size", "1280x721", "show.mp4"], "--size takes even sides from 16 to 8192 pixels (got 1280x721)", 2),
    (["--size", "huge", "show.mp4"], '--size takes WIDTHxHEIGHT, such as 1920x1080 (got "huge")', 2),
    (["--at", "tomorrow", "show.mp4"], "--at takes an ISO 8601 time with its zone", 2),
    (["--at", "2300-01-01T00:00:00Z", "show.mp4"],
     '--at takes a year from 1678 to 2261, the years the clock holds (got "2300-01-01T00:00:00Z")', 2),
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
                                             "[--hold SECONDS] [--stills DIR] [--] OUTPUT")

    def test_without_a_display_it_says_so(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        with tempfile.TemporaryDirectory() as folder:
            run = self.run_capture(["show.mp4"], env=env, cwd=folder)
            self.assertEqual(run.returncode, 1)
            self.assertEqual(run.stderr.splitlines(),
                             ["vimbra-capture: needs an X display for OpenGL; where there is none, run it under "
                              "xvfb-run -a"])
            self.assertEqual(os.listdir(folder), [])

    def wait_for_partial_video(self, folder, proc):
        """The run's unfinished video beside the output, once it holds encoded frames."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and proc.poll() is None:
            for name in os.listdir(folder):
                if name.startswith("show.mp4.") and name.endswith(".part") and \
                        os.path.getsize(os.path.join(folder, name)) > 20000:
                    return name
            time.sleep(0.05)
        self.fail("no unfinished video appeared beside the output")

    def test_an_earlier_video_survives_every_run_that_does_not_finish(self):
        def move_stills_away(folder, stills, proc):
            self.wait_for_partial_video(folder, proc)
            os.rename(stills, stills + "-moved")

        def interrupt(folder, stills, proc):
            self.wait_for_partial_video(folder, proc)
            proc.send_signal(signal.SIGINT)

        no_display = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        # (what happens, extra arguments, environment, what to do mid-run, status, what the one line says)
        cases = [
            ("a bad number", ["--hold", "0x10"], None, None, 2, '--hold takes seconds from 0 to 86400 (got "0x10")'),
            ("an impossible stills folder", ["--stills", "/proc/x/y"], None, None, 1,
             "cannot create the stills folder /proc/x/y: No such file or directory"),
            ("no display", [], no_display, None, 1, "needs an X display for OpenGL"),
            ("the stills folder gone mid-run", ["--stills", "{stills}"], None, move_stills_away, 1,
             "cannot write {stills}/"),
            ("Ctrl-C", [], None, interrupt, 130, "interrupted; {out} was not written"),
        ]
        earlier = b"an earlier video, kept as it was\n" * 1000
        for what, extra, env, mid_run, status, says in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder, \
                    tempfile.TemporaryDirectory() as elsewhere:
                out = os.path.join(folder, "show.mp4")
                stills = os.path.join(elsewhere, "stills")
                os.mkdir(stills)
                with open(out, "wb") as f:
                    f.write(earlier)
                args = [a.format(stills=stills) for a in extra] + ["--size", "320x240", out]
                proc = subprocess.Popen([EXE] + args, stderr=subprocess.PIPE, text=True, env=env)
                if mid_run:
                    mid_run(folder, stills, proc)
                _, err = proc.communicate(timeout=120)
                self.assertEqual(proc.returncode, status, err)
                lines = [line for line in err.splitlines() if not PROGRESS.match(line)]
                self.assertEqual(len(lines), 1, err)
                self.assertTrue(lines[0].startswith("vimbra-capture: " + says.format(stills=stills, out=out)),
                                lines[0])
                with open(out, "rb") as f:
                    self.assertEqual(f.read(), earlier)
                self.assertEqual(os.listdir(folder), ["show.mp4"], "left something beside the output")

    def test_ctrl_c_removes_the_unfinished_video_and_the_stills_folder_it_made(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "show.mp4")
            proc = subprocess.Popen([EXE, "--size", "320x240", "--stills", os.path.join(folder, "stills"), out],
                                    stderr=subprocess.PIPE, text=True)
            self.wait_for_partial_video(folder, proc)
            deadline = time.monotonic() + 60
            while not os.listdir(os.path.join(folder, "stills")) and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertTrue(os.listdir(os.path.join(folder, "stills")), "no still was started")
            proc.send_signal(signal.SIGINT)
            _, err = proc.communicate(timeout=60)
            self.assertEqual(proc.returncode, 130, err)
            self.assertEqual(os.listdir(folder), [])

    def test_a_finished_run_replaces_the_earlier_video_with_an_ordinary_file(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "show.mkv")
            with open(out, "wb") as f:
                f.write(b"an earlier video")
            os.chmod(out, 0o600)
            run = subprocess.run([EXE, "--size", "64x48", "--fps", "20", "--hold", "0", out], capture_output=True,
                                 text=True, timeout=300)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(os.listdir(folder), ["show.mkv"])
            with open(out, "rb") as f:
                self.assertEqual(f.read(4), b"\x1a\x45\xdf\xa3", "not a Matroska file")
            # Made as any new file of the user's: the run's umask, not the private mode of a temporary file.
            mask = os.umask(0)
            os.umask(mask)
            self.assertEqual(os.stat(out).st_mode & 0o777, 0o666 & ~mask)


    def test_any_name_is_written_as_that_file(self):
        # (the name as given, the arguments before it); FFmpeg would read a word before a colon as its protocol.
        cases = [
            (b"show-15:00.mkv", []),
            (b"file:clip.mkv", []),
            (b"pipe:1.mp4", []),  # .mp4: the muxer reads the file back by its name to put the index in front
            (b"concat:a.mkv|b.mkv", []),
            (b"a b\n'c\"$*.mkv", []),
            (b"\xff\xfe not UTF-8.mp4", []),
            (b"-dash.mkv", [b"--"]),
            (b"sub:dir/x:y.mp4", []),
        ]
        for name, before in cases:
            with self.subTest(name=name), tempfile.TemporaryDirectory() as folder:
                home = os.fsencode(folder)
                if b"/" in name:
                    os.mkdir(os.path.join(home, os.path.dirname(name)))
                run = subprocess.run([os.fsencode(EXE), b"--size", b"64x48", b"--fps", b"20", b"--hold", b"0"] +
                                     before + [name], cwd=folder, capture_output=True, timeout=120)
                self.assertEqual(run.returncode, 0, run.stderr)
                where = os.path.join(home, os.path.dirname(name))
                self.assertEqual(os.listdir(where), [os.path.basename(name)], "not written under its own name alone")
                with open(os.path.join(home, name), "rb") as f:
                    head = f.read(12)
                self.assertEqual(head[:4] if name.endswith(b".mkv") else head[4:8],
                                 MATROSKA if name.endswith(b".mkv") else b"ftyp")
                self.assertGreater(os.path.getsize(os.path.join(home, name)), 100000)

    def test_stills_are_kept_only_with_a_finished_video(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "show.mp4")
            stills = os.path.join(folder, "stills")
            proc = subprocess.Popen([EXE, "--size", "320x240", "--hold", "1", "--stills", stills, out],
                                    stderr=subprocess.PIPE, text=True)
            # Once the video is under way its name is taken by a folder, so the video cannot move into place at the
            # end. Stopped meanwhile, so the run cannot finish first.
            self.wait_for_partial_video(folder, proc)
            proc.send_signal(signal.SIGSTOP)
            try:
                self.assertIsNone(proc.poll(), "the run ended before its video's name could be taken")
                os.mkdir(out)
            finally:
                proc.send_signal(signal.SIGCONT)
            _, err = proc.communicate(timeout=120)
            self.assertEqual(proc.returncode, 1, err)
            lines = [line for line in err.splitlines() if not PROGRESS.match(line)]
            self.assertEqual(lines, ["vimbra-capture: cannot write %s: Is a directory" % out])
            self.assertEqual(os.listdir(folder), ["show.mp4"], "stills kept without their video")
            self.assertEqual(os.listdir(out), [])

    def test_links_and_loads_no_audio_library(self):
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]",
                            subprocess.run(["readelf", "-d", EXE], capture_output=True, text=True, check=True).stdout)
        closure = re.findall(r"^\s*(\S+) =>", subprocess.run(["ldd", EXE], capture_output=True, text=True,
                                                               check=True).stdout, re.M)
        # The tracks' decoder is there, so the lists are the real ones.
        self.assertIn("libFLAC.so.12", needed)
        self.assertEqual(audio_libraries(needed), [])
        self.assertEqual(audio_libraries(closure), [])

        # Nor is one opened while it runs (a library can be loaded without being linked).
        with tempfile.TemporaryDirectory() as folder:
            proc = subprocess.Popen([EXE, "--size", "320x240", os.path.join(folder, "show.mp4")],
                                    stderr=subprocess.PIPE, text=True)
            try:
                self.wait_for_partial_video(folder, proc)
                with open("/proc/%d/maps" % proc.pid) as f:
                    mapped = {line.split()[-1] for line in f if "/" in line}
            finally:
                proc.send_signal(signal.SIGINT)
                proc.communicate(timeout=60)
        self.assertTrue(any("libavcodec" in m for m in mapped), sorted(mapped))
        self.assertEqual(audio_libraries(mapped), [])


if __name__ == "__main__":
    unittest.main()
