"""The sound check itself, on recordings made up from two known tracks: it passes the right sequence and names
each way a page can get it wrong."""

import array
import unittest

from recording import tone
from support.sound import FRAME, RATE, check_correlated, check_sequence

FIRST, SECOND = tone(100000, 331, 557), tone(60000, 211, 743)
LEAD = bytes(FRAME * 1000)  # what the recorder heard before the first sound
TAIL = bytes(FRAME * RATE)
AT = FRAME * RATE  # a hand-over one second into the first track


def frames(n):
    return FRAME * n


def mixed(a, b):
    """Two tracks played together, as Web Audio sums them."""
    x, y = array.array("h", a), array.array("h", b)
    return array.array("h", [p + (y[i] if i < len(y) else 0) for i, p in enumerate(x)]).tobytes()


class SequenceCheck(unittest.TestCase):
    def test_the_exact_sequence_passes_and_each_fault_is_named(self):
        cases = [
            ("exact", LEAD + FIRST[:AT] + SECOND + TAIL, None),
            ("a late hand-over within the frame's reach", LEAD + FIRST[:AT + frames(2000)] + SECOND + TAIL, None),
            ("the first track's opening skipped", LEAD + FIRST[frames(300):AT] + SECOND + TAIL,
             "the first track stops matching at 0.0000 s"),
            ("an early hand-over", LEAD + FIRST[:AT - frames(500)] + SECOND + TAIL,
             "the first track stops matching at 0.9887 s"),
            ("the second track's opening skipped", LEAD + FIRST[:AT] + SECOND[frames(300):] + TAIL,
             "follows from its frame 300 on, its opening skipped"),
            ("silence before the second track", LEAD + FIRST[:AT] + bytes(frames(700)) + SECOND + TAIL,
             "starts 700 frames later, after silence"),
            ("the first track going on under the second", LEAD + FIRST[:AT] + mixed(SECOND, FIRST[AT:]) + TAIL,
             "the second track is not found"),
            ("a block of the second track dropped",
             LEAD + FIRST[:AT] + SECOND[:frames(1280)] + bytes(frames(128)) + SECOND[frames(1408):] + TAIL,
             "the second track starts there but stops matching at 0.0290 s (frame 1280, block 10)"),
            ("a hand-over later than the frame that saw its moment", LEAD + FIRST[:AT + frames(9000)] + SECOND + TAIL,
             "the second track starts 1.2041 s into the first, not from 1.0000 to 1.1000 s"),
            ("sound after the second track", LEAD + FIRST[:AT] + SECOND + bytes(frames(500)) + b"\1\0\0\0" + TAIL,
             "sound 0.0113 s (frame 500, block 3) after the second track's end"),
            ("the recording stopped at the end", LEAD + FIRST[:AT] + SECOND + TAIL[:frames(100)],
             "less than a second recorded after the second track"),
            ("silence", bytes(frames(50000)), "the recording is silent"),
        ]
        for name, data, fault in cases:
            with self.subTest(name):
                problem, found = check_sequence(data, FIRST, SECOND, 1.0, 1.1 if "later than" in name else 1.05)
                if fault is None:
                    self.assertIsNone(problem, found)
                else:
                    self.assertIsNotNone(problem, "passed: " + found)
                    self.assertIn(fault, problem)


OTHER_RATE = 48000


def played(tracks, seconds, rate=OTHER_RATE, skip=None):
    """What a context at rate renders of tracks [(second it starts, samples)], each until the next starts, by linear
    interpolation (not the browser's resampler); frames in skip = (from, to) left silent."""
    out = array.array("h", bytes(FRAME * int(seconds * rate)))
    spans = [(start, later, array.array("h", track))
             for (start, track), (later, _) in zip(tracks, tracks[1:] + [(float("inf"), None)])]
    for n in range(len(out) // 2):
        t = n / rate
        for start, later, samples in spans:
            if start <= t < later and int((t - start) * RATE) + 1 < len(samples) // 2:
                at = (t - start) * RATE
                i, f = int(at), at - int(at)
                for c in (0, 1):
                    out[2 * n + c] = round(samples[2 * i + c] * (1 - f) + samples[2 * i + 2 + c] * f)
        if skip and skip[0] <= n < skip[1]:
            out[2 * n] = out[2 * n + 1] = 0
    return out.tobytes()


class CorrelatedCheck(unittest.TestCase):
    def test_the_tracks_at_another_rate_pass_and_each_fault_is_named(self):
        tracks = [(0.02, FIRST[:AT]), (1.02, SECOND)]
        length = 1.02 + len(SECOND) / FRAME / RATE + 1.1
        cases = [
            ("resampled", played(tracks, length), None),
            ("a block of the second track silent", played(tracks, length, skip=(60000, 61000)), "correlates"),
            ("the second track started 50 ms late", played([tracks[0], (1.07, SECOND)], length), "correlates"),
            ("sound after the end", played(tracks + [(length - 0.5, FIRST)], length), "sound after the last track's end"),
            ("the recording cut short", played(tracks, length - 0.5), "the recording ends"),
            ("silence", bytes(FRAME * 150000), "the recording is silent"),
        ]
        for name, data, fault in cases:
            with self.subTest(name):
                problem, found = check_correlated(data, 0, OTHER_RATE, tracks)
                if fault is None:
                    self.assertIsNone(problem, found)
                else:
                    self.assertIsNotNone(problem, "passed: " + found)
                    self.assertIn(fault, problem)


if __name__ == "__main__":
    unittest.main()
