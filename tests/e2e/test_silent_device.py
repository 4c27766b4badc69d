"""A sound device that opens and then takes no samples: the show must not freeze on a standing clock."""

import os
import subprocess
import sys
import time
import unittest

from support.harness import Desktop, IntroRun, wave_output
from support.show import DARK_BLUE, INVITATION_HEADING


# Holds the pipe open and reads it for the given seconds, then never again: the writer blocks once the
# pipe is full. The pipe is made as small as Linux allows, so a writer that is refused shows it at once.
READER = """
import fcntl, sys, time
f = open(sys.argv[1], "rb", buffering=0)
fcntl.fcntl(f, getattr(fcntl, "F_SETPIPE_SZ", 1031), 4096)
end = time.monotonic() + float(sys.argv[2])
while time.monotonic() < end:
    f.read(4096)
time.sleep(3600)
"""


class SilentDevice(unittest.TestCase):
    def start(self, desktop, read_seconds):
        """The intro with OpenAL's file writer on a pipe that is read for read_seconds, then left full."""
        fifo = os.path.join(desktop.tmp, "device.fifo")
        os.mkfifo(fifo)
        reader = subprocess.Popen([sys.executable, "-c", READER, fifo, str(read_seconds)])
        self.addCleanup(reader.kill)
        run = IntroRun(desktop, wave_output(desktop, fifo))
        self.addCleanup(run.close)
        run.answer_prompt("Window")
        return run

    def test_a_device_that_never_plays_ends_the_run_with_one_line(self):
        with Desktop() as desktop:
            run = self.start(desktop, 0)
            run.intro_window()
            status = run.wait(20)
            self.assertEqual(status, 1, "the intro did not end on a device that plays nothing: %r" % run.stderr())
            lines = [line for line in run.stderr().splitlines() if line.startswith("vimbra-invitation:")]
            self.assertEqual(lines, ["vimbra-invitation: the audio output device plays nothing"])

    def test_a_device_that_stops_mid_show_leaves_the_viewer_on_the_invitation(self):
        with Desktop() as desktop:
            # Read through the question and into the refusals, then stop taking samples.
            run = self.start(desktop, 8)
            window = run.intro_window()
            left, top = desktop.geometry(window)[:2]
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and "going on to the invitation" not in run.stderr():
                self.assertIsNone(run.proc.poll(), "the intro ended: %r" % run.stderr())
                time.sleep(0.2)
            self.assertIn("vimbra-invitation: the audio output stopped playing; going on to the invitation "
                          "without sound", run.stderr())

            # The invitation: dark blue to the corners and the white heading, and it stays.
            deadline = time.monotonic() + 10
            while True:
                shot = desktop.screenshot()
                corners = [shot.pixel(left + x, top + y) for x, y in ((5, 5), (795, 5), (5, 595), (795, 595))]
                heading = shot.count((left + INVITATION_HEADING[0], top + INVITATION_HEADING[1]) + INVITATION_HEADING[2:],
                                     lambda rgb: min(rgb) > 200)
                if all(c == DARK_BLUE for c in corners) and heading >= 100:
                    break
                self.assertLess(time.monotonic(), deadline,
                                "no invitation screen: corners %s, %d heading pixels" % (corners, heading))
                time.sleep(0.2)
            self.assertIsNone(run.proc.poll(), "the intro ended on its own")

            # Leaving does not wait for the stuck device.
            run.key("Escape")
            self.assertEqual(run.wait(10), 0, run.stderr())


if __name__ == "__main__":
    unittest.main()
