"""The sound check itself, on recordings made up from two known tracks: it passes the right sequence and names
each way a page can get it wrong."""

import array
import unittest

from recording import tone
from support.sound import FRAME, RATE, check_sequence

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


if __name__ == "__main__":
    unittest.main()
