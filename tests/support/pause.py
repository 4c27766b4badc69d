"""A whole show stopped from outside for a few seconds (SIGSTOP, as a terminal's Ctrl+Z does) and let go on,
watched on the clock of its own sound: what a viewer sees and hears after the pause."""

import os
import signal
import subprocess
import time

from support.harness import Desktop, IntroRun, wait_until, wave_output
from support.show import Screen, watch_show
from support.sound import FRAME, RATE, decoded, first_sound

ASSETS = os.environ.get("VIMBRA_ASSET_DIR", "")
WAVE_CHECK = os.environ.get("VIMBRA_WAVE_CHECK", "")
STOPPED_LINE = "the audio output stopped playing"
# Where the show is watched again after the pause: the picture of a cue whose moment fell in it is gone.
AFTER = 0.6


class RecordingClock:
    """Seconds of show the device has taken so far, read off a growing recording: the show keeps time with its
    sound, and a device may make up the pause (OpenAL Soft's writers mix what the wall clock says is due) or not
    (SDL's disk driver), so the wall clock cannot say where the show should be. `body` finds where the samples
    begin in the first bytes of the file."""

    def __init__(self, path, jingle, body=lambda head: 0):
        self.path, self.body = path, body
        self.lead = first_sound(jingle)  # the jingle's own silence before its first note
        self.onset = None

    def started(self):
        if self.onset is None and os.path.exists(self.path):
            with open(self.path, "rb") as f:
                data = f.read()
            at = self.body(data)
            found = None if at is None else first_sound(data[at:])
            if found is not None:
                self.onset = at + found
        return self.onset is not None

    def __call__(self):
        return (os.path.getsize(self.path) - self.onset + self.lead) / FRAME / RATE


def wave_body(head):
    """Where a RIFF file's samples begin: after its data chunk's header."""
    at = head.find(b"data", 12, 512)
    return None if at < 0 else at + 8


def hold(pid, seconds, clock=None):
    """Stops the process for the given seconds and lets it go on; the time it was stopped, at least and at most.
    With the show's clock, also checks that the process really stood: its device took nothing meanwhile."""
    before = time.monotonic()
    os.kill(pid, signal.SIGSTOP)
    stopped = time.monotonic()
    try:
        # What a device thread had in hand as the signal came may still land.
        time.sleep(0.1)
        first = clock() if clock else None
        time.sleep(max(0.0, seconds - 0.1))
        last = clock() if clock else None
    finally:
        resumed = time.monotonic()
        os.kill(pid, signal.SIGCONT)
    if clock and last - first > 0.05:
        raise AssertionError("the show's sound went on for %.2f s while its process was stopped: pid %d is not "
                             "the program" % (last - first, pid))
    return resumed - stopped, time.monotonic() - before


def runs_at_pace(clock, span=0.2):
    """Whether the clock moves with the wall clock over a short span: not standing, not making up time."""
    before, start = clock(), time.monotonic()
    time.sleep(span)
    moved, took = clock() - before, time.monotonic() - start
    return 0.0 < moved < took + 0.1


def watch_paused(screen, pid, at, seconds, running=lambda: True):
    """Watches the show on a dated screen up to show time `at`, holds the process there for `seconds`, then
    watches the rest of it while running() says the program runs. Returns (failures, seen, seconds held)."""
    wait_until(lambda: screen.clock() >= at, at + 30.0, interval=0.02)
    held = hold(pid, seconds, screen.clock)
    stopped = "stopped at show time %.2f s for %.2f to %.2f s" % (at, *held)
    # A device that makes up the pause does so in a burst as it goes on (on a busy machine, a burst of a second
    # or more): the clock is trusted again once it has moved and runs at the wall clock's pace.
    wait_until(lambda: screen.clock() > at + 0.05, 10.0, interval=0.02)
    wait_until(lambda: runs_at_pace(screen.clock), 10.0, interval=0.0)
    if not running():
        return ["the program ended as it went on"], [stopped], held
    failures, seen = watch_show(screen, since=screen.clock() + AFTER)
    return failures, [stopped] + seen, held


def invitation_moment(seen):
    """The show time the invitation was first seen at, from watch_show's account, or None."""
    for line in seen:
        if line.startswith("invitation at show time"):
            return float(line.split()[4])
    return None


def paused_linux_show(at, seconds):
    """The Linux intro in a window, its sound recorded by OpenAL's wave writer, held at show time `at` for
    `seconds`. Returns a dict: failures and seen (as watch_show), the program's own stderr lines, the wave
    check's verdict on the recording (its status and report) and the seconds held."""
    with Desktop() as desktop:
        recording = os.path.join(desktop.tmp, "played.wav")
        run = IntroRun(desktop, wave_output(desktop, recording))
        try:
            run.answer_prompt("Window")
            window = run.intro_window()
            clock = RecordingClock(recording, decoded(os.path.join(ASSETS, "jingle.flac")), wave_body)
            if not wait_until(clock.started, 30.0, interval=0.02):
                raise AssertionError("no jingle in the recording\n" + run.report())
            screen = Screen(desktop, window, clock)
            screen.start = (0.0, 0.0)
            failures, seen, held = watch_paused(screen, run.proc.pid, at, seconds,
                                               lambda: run.proc.poll() is None)
            running = run.proc.poll() is None
            if running:
                run.key("Escape")
            status = run.wait(10)
            lines = [line for line in run.stderr().splitlines() if line.startswith("vimbra-invitation:")]
            check = subprocess.run([WAVE_CHECK, recording, os.path.join(ASSETS, "jingle.flac"),
                                    os.path.join(ASSETS, "soundtrack.flac")], capture_output=True, text=True)
        finally:
            run.close()
    return {"failures": failures, "seen": seen, "lines": lines, "ran_to_escape": running, "status": status,
            "sound": (check.returncode, check.stdout + check.stderr), "held": held}
