"""The show as a viewer sees it in a window: the cue table's pictures at their moments, dated from the question's
first letters, then the invitation. Shared by the end-to-end runs of the Linux and the Windows intro."""

import json
import os
import time

from support.harness import Image
# The show's numbers, also read from here by the tests that watch the show.
from support.numbers import (BEAT, DARK_BLUE, HAND_OFF, INVITATION_BODY, INVITATION_HEADING,
                             INVITATION_HEADING_START, JINGLE_STEP, SHOW_LENGTH, SOUNDTRACK, TESTS)

with open(os.path.join(TESTS, "cues.json")) as _f:
    CUE_TABLE = json.load(_f)
# How long after its moment a cue's picture may still be found: the screen may show a frame or two late on a
# busy machine. It stays below the time from any cue to a later picture its checks would also pass (the
# raster bars give way to the greetings 0.53 s after theirs, 'Nop' to 'Nahh' 1.06 s after its own). The first
# cue's picture holds only 0.36 s ('Imb' at 0.5 s, the 'r' at 0.86 s): a picture must be taken, and dated,
# within that.
LATE = 0.5
# When each letter of the question appears: jingle steps 0, 2, 4, 8, 10 and 11.
QUESTION_STEPS = [step * JINGLE_STEP for step in (0, 2, 4, 8, 10, 11)]
# The numbers of the cue table's pixel tests.
LIT, WHITE, COLOURED = (CUE_TABLE["pixelTests"][name] for name in ("lit", "white", "coloured"))


def lit(rgb):
    return max(rgb) > LIT


def coloured(rgb):
    """A saturated colour: a rainbow glyph or a bar, not white, black or the background."""
    return max(rgb) - min(rgb) > COLOURED


def white(rgb):
    return min(rgb) > WHITE


# The pixel tests the cue table names.
PIXEL_TESTS = {"lit": lit, "white": white, "coloured": coloured}


class Screen:
    """Pictures of the intro window, in the logical 800 x 600 coordinates of the show, and the show's own time:
    0 at the first frame, when the first letter appears."""

    def __init__(self, desktop, window, clock=time.monotonic):
        # Any clock that runs with the show: the monotonic clock, with the start dated from the picture, or the
        # show's own time read off its sound as it is recorded (then the start is 0).
        self.clock = clock
        self.desktop = desktop
        self.box = desktop.geometry(window)[:2] + (800, 600)
        self.start = None  # (earliest, latest) moment of the first frame on the clock
        self.kept = []  # (before, after, picture) taken while the start was dated
        self.picture()  # the first screenshot connects to the server: not while dating the start

    def picture(self):
        """The window's picture, and the moments before and after it was taken."""
        before = self.clock()
        shot = self.desktop.screenshot()
        after = self.clock()
        return before, after, Image(800, 600, shot.region(self.box))

    @staticmethod
    def count(picture, box, predicate):
        return picture.count(box, predicate)

    def letters(self, picture):
        """How many of the question's letters the picture shows, counted from the left."""
        n = 0
        while n < len(QUESTION_STEPS) and picture.count((102 + 20 * n, 195, 16, 50), lit) > 10:
            n += 1
        return n

    def wait_for_start(self, timeout=5.0):
        """Dates the first frame by the question's letters, which come at known moments of the jingle: a change
        in their number between two pictures falls between the first one's start and the second one's end.
        Of the changes seen, the one seen most closely gives the date. The pictures are kept for the cues
        that fall in this time. False when no change was seen."""
        deadline = self.clock() + timeout
        earlier = self.picture()
        seen = self.letters(earlier[2])
        best = None
        while self.clock() < deadline and seen < len(QUESTION_STEPS):
            now = self.picture()
            shown = self.letters(now[2])
            if shown and (not self.kept or now[0] - self.kept[-1][0] >= 0.02):
                self.kept.append(now)
            if shown > seen:
                at = QUESTION_STEPS[seen]
                if best is None or now[1] - earlier[0] < best[1] - best[0]:
                    best = (earlier[0] - at, now[1] - at)
            earlier, seen = now, max(seen, shown)
        if best is None:
            return False
        self.start = best
        print("show start dated within %.3f s" % (best[1] - best[0]))
        return True

    def show_times(self, before, after):
        return before - self.start[1], after - self.start[0]

    def wait_for(self, at, late, problems):
        """The first picture from show time at until at + late of which problems(picture) finds nothing wrong,
        with its show times; or the last one's show times and problems. Kept pictures are looked at first."""
        self.kept = [kept for kept in self.kept if self.show_times(*kept[:2])[0] >= at]
        last = None
        for before, after, picture in self.kept:
            times = self.show_times(before, after)
            if times[1] <= at + late:
                last = times, problems(picture)
                if not last[1]:
                    return last
        if last and self.clock() > self.start[0] + at + late:
            return last
        delay = self.start[1] + at - self.clock()
        if delay > 0:
            time.sleep(delay)
        while True:
            before, after, picture = self.picture()
            times = self.show_times(before, after)
            if last is None and late > 0 and times[0] > at + late:
                # Not one picture in the cue's time: the machine was too busy to look, which says nothing of
                # the show. (A check with no lateness allowed looks at the first picture after its moment.)
                return times, ["missed: no picture could be taken from show time %.2f to %.2f s" % (at, at + late)]
            last = times, problems(picture)
            if not last[1] or self.clock() > self.start[0] + at + late:
                return last


def beats(b):
    return HAND_OFF + b * BEAT


def load_cues():
    """The shared cue table, as (name, seconds after the first frame, state, checks as (box, predicate, min, max))."""
    table = CUE_TABLE["cues"]
    return [(cue["name"], cue["at"] if cue["clock"] == "jingle" else beats(cue["at"]), cue["state"],
             [(tuple(c["box"]), PIXEL_TESTS[c["test"]], c["min"], c["max"]) for c in cue["checks"]]) for cue in table]


CUES = load_cues()


def cue_problems(screen, shot, checks):
    """What of a cue's checks the screenshot fails, as text; nothing when it shows the cue's picture."""
    wrong = []
    for box, predicate, low, high in checks:
        n = screen.count(shot, box, predicate)
        if n < low or (high is not None and n > high):
            wrong.append("%d pixels %s in %s" % (n, predicate.__name__, box))
    return wrong


def background_problems(screen, shot, colour):
    return ["background at (%d, %d) is not %s" % (x, y, colour) for x, y in ((5, 5), (795, 5), (5, 595), (795, 595))
            if screen.count(shot, (x, y, 1, 1), lambda rgb: tuple(rgb) == colour) != 1]


def watch_show(screen, since=0.0):
    """Watches a whole show on a screen whose start is dated: each cue's picture, the greetings on dark blue,
    then the invitation, which stays. Returns (failures, what was seen when), as text. Cues before show time
    since are not looked at, nor the invitation before it (the rest of a show that was held or lost its picture
    on the way)."""
    failures, seen = [], []
    for name, at, state, checks in CUES:
        if at < since:
            continue
        def problems(shot, checks=checks, state=state):
            wrong = cue_problems(screen, shot, checks)
            if state == "Greetings":
                wrong += background_problems(screen, shot, DARK_BLUE)
                if screen.count(shot, INVITATION_HEADING_START, white):
                    wrong.append("the invitation's heading already")
            return wrong

        when, wrong = screen.wait_for(at, LATE, problems)
        if wrong:
            failures.append("%s, until show time %.2f s: %s" % (name, when[1], "; ".join(wrong)))
        else:
            seen.append("%s at show time %.2f to %.2f s" % (name, *when))

    # The invitation screen after the soundtrack's end, and it stays.
    def invitation_problems(shot):
        wrong = background_problems(screen, shot, DARK_BLUE)
        for box, what in ((INVITATION_HEADING, "heading"), (INVITATION_BODY, "body")):
            if screen.count(shot, box, white) < 100:
                wrong.append("no %s" % what)
        if screen.count(shot, INVITATION_HEADING_START, lambda rgb: tuple(rgb) != DARK_BLUE) < 50:
            wrong.append("the heading does not begin where the invitation's does")
        return wrong

    # A show whose device made up a pause may be past the soundtrack's end when it is looked at again.
    when, wrong = screen.wait_for(max(HAND_OFF + SOUNDTRACK, since), 1.5, invitation_problems)
    if wrong:
        failures.append("invitation, until show time %.2f s: %s" % (when[1], "; ".join(wrong)))
    else:
        seen.append("invitation at show time %.2f to %.2f s" % when)
        when, wrong = screen.wait_for(when[1] + 1.5, 0.0, invitation_problems)
        if wrong:
            failures.append("invitation gone at show time %.2f s: %s" % (when[0], "; ".join(wrong)))
    return failures, seen
