"""The sound a page played, as the injected recorder heard it, and where the tracks sit in it, sample for sample."""

import array
import base64
import os

from support.sound import FRAME

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "recorder.js")) as _f:
    RECORDER = _f.read()


def tone(frames, left, right):
    """A stereo track of 16-bit sawtooth samples, as the fixture page builds it: integer steps, so both sides agree
    exactly."""
    samples = array.array("h", [0]) * (2 * frames)
    for n in range(frames):
        samples[2 * n] = (n * left) % 16384 - 8192
        samples[2 * n + 1] = (n * right) % 12288 - 6144
    return samples.tobytes()


class Recording:
    """What the recorder has handed back so far, fetched from the page in chunks of whole blocks."""

    def __init__(self, tab):
        self.tab = tab
        self.parts = []
        self.first = None  # the context frame the recorder's first block belongs to
        self.next_frame = None
        self.gaps = []  # (from, to) frames the recorder was not run for, taken as silence
        self.inexact = 0  # samples off the tracks' 16-bit steps
        self.rounded = 0  # samples within a thousandth of a step of one, off by float rounding

    def fetch(self):
        for start, inexact, rounded, data in self.tab.evaluate("window.__vimbraAudio.take()"):
            if self.first is None:
                self.first = self.next_frame = start
            if start < self.next_frame:
                raise AssertionError("the recorder's blocks overlap at frame %d" % start)
            if start > self.next_frame:
                # Chromium leaves a node out of the rendering while all its input is silence, so the recorder
                # misses those blocks: they were silence. Sound lost any other way shows in the comparison.
                self.gaps.append((self.next_frame, start))
                self.parts.append(bytes((start - self.next_frame) * FRAME))
            raw = base64.b64decode(data)
            self.parts.append(raw)
            self.next_frame = start + len(raw) // FRAME
            self.inexact += inexact
            self.rounded += rounded
        return self

    def first_frame(self):
        return self.first

    def frames(self):
        return sum(len(p) for p in self.parts) // FRAME

    def data(self):
        return b"".join(self.parts)
