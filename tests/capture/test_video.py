"""Videos made by vimbra-capture, read back with ffprobe and ffmpeg: streams, frame-exact scene changes, the shared
cue table, sample-exact sound, the countdown of the --at moment, and the README's strip of stills.

One whole show at 800x600 (the strip's capture, so the view is the pixels) serves most checks; a small .mp4 at
30 frames per second serves the AAC, web-player and frame-sampling checks. The sound is the tracks as our own
decoder reads them, compared with FFmpeg's reading of the same files."""

import json
import os
import shutil
import statistics
import struct
import subprocess
import tempfile
import unittest

from support.countdown import OPENING as PARTY
from support.numbers import DARK_BLUE, INVITATION_HEADING_START, SAMPLE_RATE as RATE, TEMPO
from support.numbers import HAND_OFF as HAND_OVER
from support.show import CUE_TABLE, PIXEL_TESTS, coloured, lit
from support.sound import decoded

EXE = os.environ.get("VIMBRA_CAPTURE_EXE", "")
ASSETS = os.environ.get("VIMBRA_ASSET_DIR", "")
SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")
WORK = None  # a new folder each run: an earlier run's videos must never stand in for this one's

PER_FRAME = RATE // 60  # samples of one show frame
STRIP_AT = PARTY - 86400  # --at of the strip's capture, scripts/make-stills.sh
STRIP_HOLD = 2

SMALL_AT = "2030-01-01T00:00:00Z"
SMALL_HOLD = 1


def f32(x):
    """x rounded to single precision, as the intro's float arithmetic rounds each step."""
    return struct.unpack("f", struct.pack("f", x))[0]


def seconds_of(samples):
    """A playing offset as the scenes read it: whole microseconds, then seconds in single precision."""
    return f32(f32(float(samples * 1000000 // RATE)) / 1e6)


def beat_of(samples):
    return f32(f32(seconds_of(samples) * TEMPO) / 60.0)


class Schedule:
    """The frames at which the show changes scene, from the beat arithmetic alone."""

    def __init__(self, music_samples, hold):
        def first(start, test):
            n = start
            while not test(n):
                n += 1
            return n

        music = lambda n: min((n - self.hand_over) * PER_FRAME, music_samples)
        self.hand_over = first(0, lambda n: seconds_of(n * PER_FRAME) >= HAND_OVER)
        self.title = first(self.hand_over + 1, lambda n: int(beat_of(music(n)) * 0.25) >= 4)
        self.scroller = first(self.title + 1, lambda n: beat_of(music(n)) >= 48.0)
        self.raster_bars = first(self.scroller + 1, lambda n: beat_of(music(n)) >= 51.5)
        self.greetings = first(self.raster_bars + 1, lambda n: beat_of(music(n)) >= 53.5)
        self.music_end = first(self.greetings + 1, lambda n: (n - self.hand_over) * PER_FRAME >= music_samples)
        self.invitation = self.music_end + 1  # the frame that finds the end still shows the greetings
        self.frames = self.invitation + hold * 60
        self._music = music

    def cue_frame(self, cue):
        """The first frame whose clock is at or past the cue's moment."""
        n = 0
        if cue["clock"] == "jingle":
            while seconds_of(n * PER_FRAME) < cue["at"]:
                n += 1
            return n
        n = self.hand_over
        while beat_of(self._music(n)) < cue["at"]:
            n += 1
        return n


class Frames:
    """Decoded RGB frames of a video, streamed; keeps the frames asked for and a summary of every frame."""

    def __init__(self, path, width, height, keep, probes):
        self.width, self.height = width, height
        self.kept = {}
        self.summary = []  # per frame: the value of each probe
        size = width * height * 3
        proc = subprocess.Popen(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                                stdout=subprocess.PIPE)
        index = 0
        while True:
            data = proc.stdout.read(size)
            if len(data) < size:
                break
            if index in keep:
                self.kept[index] = data
            self.summary.append(tuple(probe(self, data) for probe in probes))
            index += 1
        proc.stdout.close()
        proc.wait()
        self.count = index

    def pixel(self, data, x, y):
        i = (y * self.width + x) * 3
        return data[i], data[i + 1], data[i + 2]

    def count_where(self, data, box, test):
        left, top, w, h = box
        return sum(1 for y in range(top, top + h) for x in range(left, left + w) if test(self.pixel(data, x, y)))


def near(rgb, colour, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, colour))


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", path],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def top_level_boxes(path):
    """The names of an MP4 file's top-level boxes, in file order."""
    names = []
    with open(path, "rb") as f:
        while True:
            head = f.read(8)
            if len(head) < 8:
                return names
            size, name = struct.unpack(">I4s", head)
            if size == 1:
                size = struct.unpack(">Q", f.read(8))[0]
                f.seek(size - 16, 1)
            else:
                f.seek(size - 8, 1)
            names.append(name.decode("latin-1"))


def yuv_frames(path, width, height, numbers):
    """The decoder's own 4:2:0 planes (no colour conversion) of the frames numbered, by number."""
    select = "+".join("eq(n\\,%d)" % n for n in numbers)
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", "select=" + select, "-fps_mode", "passthrough",
                          "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"], capture_output=True, check=True).stdout
    size = width * height * 3 // 2
    return {n: raw[i * size:(i + 1) * size] for i, n in enumerate(numbers)}


def yuv_at(planes, width, height, x, y):
    """Y, U and V of a pixel; the chroma sample whose pair of rows and columns holds it."""
    chroma = (y // 2) * (width // 2) + x // 2
    return planes[y * width + x], planes[width * height + chroma], planes[width * height * 5 // 4 + chroma]


def yuv_to_rgb(y, u, v):
    """BT.709 in the TV range back to 8-bit RGB, as a player shows it."""
    luma = 255.0 / 219.0 * (y - 16)
    cb, cr = 255.0 / 224.0 * (u - 128), 255.0 / 224.0 * (v - 128)
    rgb = (luma + 1.5748 * cr, luma - 0.1873 * cb - 0.4681 * cr, luma + 1.8556 * cb)
    return tuple(min(255, max(0, int(round(c)))) for c in rgb)


def rgb_to_yuv(rgb):
    """8-bit RGB to BT.709 code values in the TV range, rounded to nearest."""
    r, g, b = (c / 255.0 for c in rgb)
    luma = 0.2126 * r + 0.7152 * g + 0.0722 * b
    return (int(16 + 219 * luma + 0.5), int(128 + 224 * (b - luma) / 1.8556 + 0.5),
            int(128 + 224 * (r - luma) / 1.5748 + 0.5))


def decoded_rgb_row(planes, width, height, sample):
    """The decoded picture's RGB bytes at the places of an RGB still sampled every 997th byte."""
    out = []
    for i in range(0, len(sample) * 997, 997):
        pixel, channel = divmod(i, 3)
        out.append(yuv_to_rgb(*yuv_at(planes, width, height, pixel % width, pixel // width))[channel])
    return out


def flat_pixels(still, width, height, step=2):
    """(x, y, colour, radius) on a grid: pixels whose square of that radius (2, or 1 for thin strokes) is one colour;
    radius 0 for a white pixel of a 2x2 white square (the font's stems are two pixels wide at size 20)."""
    white = b"\xff" * 6
    for y in range(2, height - 2, step):
        for x in range(2, width - 2, step):
            i = (y * width + x) * 3
            colour = still[i:i + 3]
            for radius in (2, 1):
                row = colour * (2 * radius + 1)
                if all(still[((y + dy) * width + x - radius) * 3:((y + dy) * width + x + radius + 1) * 3] == row
                       for dy in range(-radius, radius + 1)):
                    yield x, y, tuple(colour), radius
                    break
            else:
                for dx, dy in ((0, 0), (1, 0), (0, 1), (1, 1)):
                    j = ((y + dy) * width + x + dx) * 3
                    if still[j - 3:j + 3] == white and still[j - 3 - width * 3:j + 3 - width * 3] == white:
                        yield x + dx, y + dy, (255, 255, 255), 0


def colour_kind(colour):
    if colour == DARK_BLUE:
        return "dark blue"
    if colour == (0, 0, 0):
        return "black"
    if colour == (255, 255, 255):
        return "white"
    if max(colour) == 255 and min(colour) == 0:
        return "bar hue"
    return None


def run_capture(args):
    run = subprocess.run([EXE] + args, capture_output=True, text=True, timeout=900)
    if run.returncode != 0:
        raise AssertionError("capture failed: %s" % run.stderr)
    return run


# Probes over every frame of the big capture: the corner's colour, and whether a box only one scene draws into is lit.
def corner(frames, data):
    return frames.pixel(data, 5, 5)


def first_letter(frames, data):
    return frames.count_where(data, (100, 200, 20, 40), lit) > 5


def title_letter(frames, data):
    return frames.count_where(data, (100, 400, 20, 40), lit) > 5


def bars(frames, data):
    return frames.count_where(data, (780, 50, 4, 310), coloured) > 20


def invitation_heading(frames, data):
    # "YOU ARE INVITED" starts left of where the greetings heading does.
    return frames.count_where(data, INVITATION_HEADING_START, lit) > 20


def first_frame_where(summary, column, test=bool):
    return next((i for i, row in enumerate(summary) if test(row[column])), None)


def setUpModule():
    global WORK, BIG, SMALL, SMALL_STDERR, SCHEDULE, MUSIC_SAMPLES, JINGLE_PCM, MUSIC_PCM, CUES
    WORK = tempfile.mkdtemp(prefix="vimbra-capture-test-")
    JINGLE_PCM = decoded(os.path.join(ASSETS, "jingle.flac"))
    MUSIC_PCM = decoded(os.path.join(ASSETS, "soundtrack.flac"))
    MUSIC_SAMPLES = len(MUSIC_PCM) // 4
    SCHEDULE = Schedule(MUSIC_SAMPLES, STRIP_HOLD)
    CUES = CUE_TABLE["cues"]

    # The strip's own capture: the script the README names, so the committed strip is checked against it.
    big = os.path.join(WORK, "strip")
    subprocess.run([os.path.join(SOURCE, "scripts", "make-stills.sh"), EXE, big], check=True,
                   capture_output=True, timeout=900)
    BIG = os.path.join(big, "show.mkv")

    SMALL = os.path.join(WORK, "small.mp4")
    SMALL_STDERR = run_capture(["--size", "320x240", "--fps", "30", "--hold", str(SMALL_HOLD), "--at", SMALL_AT,
                                SMALL]).stderr


def tearDownModule():
    if WORK:
        shutil.rmtree(WORK, ignore_errors=True)


class WholeShow(unittest.TestCase):
    """The 800x600 .mkv at 60 frames per second with FLAC sound."""

    @classmethod
    def setUpClass(cls):
        cls.info = probe(BIG)
        keep = {SCHEDULE.cue_frame(c) for c in CUES}
        keep |= {SCHEDULE.invitation + k for k in range(STRIP_HOLD * 60)}
        cls.frames = Frames(BIG, 800, 600, keep, [corner, first_letter, title_letter, bars, invitation_heading])

    def test_streams_rate_frame_count_and_duration(self):
        video = [s for s in self.info["streams"] if s["codec_type"] == "video"]
        audio = [s for s in self.info["streams"] if s["codec_type"] == "audio"]
        self.assertEqual(len(video), 1)
        self.assertEqual(len(audio), 1)
        v, a = video[0], audio[0]
        self.assertEqual((v["codec_name"], v["width"], v["height"], v["pix_fmt"]), ("h264", 800, 600, "yuv420p"))
        self.assertEqual(v["r_frame_rate"], "60/1")
        self.assertEqual((a["codec_name"], int(a["sample_rate"]), a["channels"]), ("flac", RATE, 2))
        self.assertEqual(self.frames.count, SCHEDULE.frames)
        self.assertAlmostEqual(float(self.info["format"]["duration"]), SCHEDULE.frames / 60, delta=0.02)

    def test_scenes_change_on_the_frames_the_beat_arithmetic_gives(self):
        summary = self.frames.summary
        self.assertEqual(summary[0], ((0, 0, 0), False, False, False, False), "the first frame is black")
        self.assertEqual(first_frame_where(summary, 1), 1, "the question starts in the second frame")
        self.assertEqual(first_frame_where(summary, 2), SCHEDULE.title + 1, "first title letter")
        self.assertEqual(first_frame_where(summary, 3), SCHEDULE.raster_bars + 1, "first raster bars")
        self.assertEqual(first_frame_where(summary, 0, lambda rgb: near(rgb, DARK_BLUE)), SCHEDULE.greetings + 1,
                         "first dark-blue frame")
        # The bars cross the heading's place too; the invitation is the first dark-blue frame with it.
        invitation = next(i for i, row in enumerate(summary) if row[4] and near(row[0], DARK_BLUE))
        self.assertEqual(invitation, SCHEDULE.invitation, "first invitation frame")
        self.assertTrue(all(near(row[0], DARK_BLUE) for row in summary[SCHEDULE.greetings + 1:]))

    def test_frames_at_the_cue_times_show_what_the_cue_table_says(self):
        failures = []
        for cue in CUES:
            n = SCHEDULE.cue_frame(cue)
            data = self.frames.kept[n]
            for check in cue["checks"]:
                count = self.frames.count_where(data, check["box"], PIXEL_TESTS[check["test"]])
                if count < check["min"] or (check["max"] is not None and count > check["max"]):
                    failures.append("%s (frame %d): %d pixels %s in %s" % (cue["name"], n, count, check["test"],
                                                                           check["box"]))
        self.assertEqual(failures, [])

    def test_sound_is_the_jingle_until_the_hand_over_then_the_soundtrack_then_silence(self):
        got = decoded(BIG)
        cut = SCHEDULE.hand_over * PER_FRAME * 4
        expected = JINGLE_PCM[:cut] + MUSIC_PCM
        expected += bytes(SCHEDULE.frames * PER_FRAME * 4 - len(expected))
        self.assertEqual(len(got), len(expected))
        # Sample-exact: compare in pieces, so a failure says where.
        for start in range(0, len(expected), RATE * 4):
            if got[start:start + RATE * 4] != expected[start:start + RATE * 4]:
                self.fail("sound differs in second %d of the video" % (start // (RATE * 4)))

    def line_bands(self, data, top, bottom):
        """Rows of lit text in the invitation body, as (first row, last row) bands."""
        bands, start = [], None
        for y in range(top, bottom):
            row_lit = any(lit(self.frames.pixel(data, x, y)) for x in range(50, 760, 2))
            if row_lit and start is None:
                start = y
            elif not row_lit and start is not None:
                bands.append((start, y - 1))
                start = None
        return bands

    def test_countdown_shows_the_at_moment_and_runs_with_the_video(self):
        def remaining(n):
            return PARTY - (STRIP_AT + (n * 1000000 // 60) // 1000000)

        first = SCHEDULE.invitation
        data = self.frames.kept[first]
        bands = self.line_bands(data, 195, 520)
        self.assertGreaterEqual(len(bands), 3, bands)
        line = "  (that's in %d seconds!)" % remaining(first)
        opening = "Opening event: 2021-08-14 at 15:00 CEST (UTC+2)"

        def right_edge(band):
            top, bottom = band
            return max(x for y in range(top, bottom + 1) for x in range(50, 760) if lit(self.frames.pixel(data, x, y)))

        # Lines 2 and 3 both end in ")": the font's advance, measured on line 2, places line 3's end.
        advance = (right_edge(bands[1]) - 50) / len(opening)
        expected_right = right_edge(bands[1]) - advance * (len(opening) - len(line))
        self.assertLess(abs(right_edge(bands[2]) - expected_right), advance / 2,
                        "line 3 does not end where %r would" % line)
        top, bottom = bands[2]

        # The digits change exactly on the frames where the wall clock of the video passes a whole second.
        first_digit = line.index("(") + len("(that's in ")
        digits = len(str(remaining(first)))
        cells = (int(50 + first_digit * advance), top, int(digits * advance) + 1, bottom - top + 1)

        def cells_differ(a, b):
            left, y0, w, h = cells
            return sum(abs(p - q) for y in range(y0, y0 + h)
                       for p, q in zip(self.frames.kept[a][(y * 800 + left) * 3:(y * 800 + left + w) * 3],
                                       self.frames.kept[b][(y * 800 + left) * 3:(y * 800 + left + w) * 3])) > 300

        last = SCHEDULE.frames - 1
        expected = [n for n in range(first + 1, last + 1) if remaining(n) != remaining(n - 1)]
        seen = [n for n in range(first + 1, last + 1) if cells_differ(n - 1, n)]
        self.assertTrue(expected, "the hold is too short to see a tick")
        self.assertEqual(seen, expected)

    def test_flat_colours_decode_back_as_drawn_and_the_tags_say_bt709(self):
        v = next(s for s in self.info["streams"] if s["codec_type"] == "video")
        self.assertEqual((v["color_space"], v["color_transfer"], v["color_primaries"], v["color_range"],
                          v.get("chroma_location")), ("bt709", "bt709", "bt709", "tv", "left"))

        # Each still is an exact copy of one frame of the video: find that frame near where its rule puts it.
        stills_dir = os.path.join(os.path.dirname(BIG), "stills")
        expected = [SCHEDULE.cue_frame({"clock": "jingle", "at": 2.0}), SCHEDULE.cue_frame({"clock": "beat", "at": 6.5}),
                    SCHEDULE.cue_frame({"clock": "beat", "at": 44.0}), SCHEDULE.cue_frame({"clock": "beat", "at": 50.5}),
                    SCHEDULE.cue_frame({"clock": "beat", "at": 52.8}), SCHEDULE.greetings + 1, SCHEDULE.invitation]
        candidates = sorted({n + d for n in expected for d in range(-2, 3)})
        planes = yuv_frames(BIG, 800, 600, candidates)
        # Every flat area of one colour in a still, as the video decodes it: (still, colour) -> [(y, u, v)].
        areas = {}
        for name, n in zip(sorted(os.listdir(stills_dir)), expected):
            still = subprocess.run(["convert", os.path.join(stills_dir, name), "-depth", "8", "rgb:-"],
                                   capture_output=True, check=True).stdout
            sample = still[::997]
            distance, frame = min((sum(abs(a - b) for a, b in zip(sample, decoded_rgb_row(planes[c], 800, 600,
                                                                                        sample))), c)
                                  for c in candidates if abs(c - n) <= 2)
            self.assertLess(distance / len(sample), 3, "no frame of the video is %s" % name)
            for x, y, colour, radius in flat_pixels(still, 800, 600):
                # Text strokes are narrow: white counts from a 2x2 square, everything else from 5x5.
                if radius == 2 or colour == (255, 255, 255):
                    areas.setdefault((name, colour), []).append(yuv_at(planes[frame], 800, 600, x, y))

        def median(samples):
            return tuple(statistics.median(s[i] for s in samples) for i in range(3))

        checked = {"dark blue": 0, "black": 0, "white": 0, "bar hue": 0}
        failures = []
        for (name, colour), samples in sorted(areas.items()):
            kind = colour_kind(colour)
            if kind is None or len(samples) < 10:
                continue
            # On the dark blue, 4:2:0 and the encoder blend a stroke's chroma with the background's: white text is
            # judged on black, where the chroma of both is the same.
            if kind == "white" and (name, (0, 0, 0)) not in areas:
                continue
            if kind == "bar hue":
                # The bars are ten pixels high and jump every frame: libx264 at the capture's quality moves their
                # saturated chroma by a few steps, and a step of V is nearly two of red. So whole bars only (no
                # neighbour covering part), in code values; the exact conversion of such hues is a render test's.
                if len(samples) < 1000:
                    continue
                got, want, tolerance = median(samples), rgb_to_yuv(colour), 6
            else:
                got, want, tolerance = yuv_to_rgb(*median(samples)), colour, 2
            checked[kind] += 1
            if any(abs(a - b) > tolerance for a, b in zip(got, want)):
                failures.append("%s: %s %s should decode as %s, decodes as %s" % (name, kind, colour, want, got))
        self.assertEqual(failures, [])
        self.assertGreaterEqual(checked["dark blue"], 2)
        self.assertGreaterEqual(checked["black"], 5)
        self.assertGreaterEqual(checked["white"], 2)
        self.assertGreaterEqual(checked["bar hue"], 5)

        # The dark blue's own code values: BT.709 in the TV range, rounded to nearest.
        blue = areas[("6-greetings.png", DARK_BLUE)]
        self.assertEqual(median(blue), (24, 146, 123))
        self.assertEqual(rgb_to_yuv(DARK_BLUE), (24, 146, 123))

    def test_committed_strip_matches_what_the_command_makes(self):
        made = os.path.join(os.path.dirname(BIG), "stills.png")
        committed = os.path.join(SOURCE, "docs", "stills.png")
        stills = sorted(os.listdir(os.path.join(os.path.dirname(BIG), "stills")))
        self.assertEqual(stills, ["1-question.png", "2-refusals.png", "3-title.png", "4-scroller.png",
                                  "5-raster-bars.png", "6-greetings.png", "7-invitation.png"])
        # Rendering noise aside (another Mesa may round an edge differently), the pictures must agree.
        compare = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", made, committed, "null:"],
                                 capture_output=True, text=True)
        self.assertIn(compare.returncode, (0, 1), compare.stderr)
        differing = float(compare.stderr.split()[0])
        self.assertLess(differing, 1400 * 150 * 0.002, "the strip differs; remake it with scripts/make-stills.sh")
        self.assertLess(os.path.getsize(committed), 300 * 1024)


class SmallMp4(unittest.TestCase):
    """The 320x240 .mp4 at 30 frames per second with AAC sound."""

    @classmethod
    def setUpClass(cls):
        cls.info = probe(SMALL)
        cls.schedule = Schedule(MUSIC_SAMPLES, SMALL_HOLD)

    def test_says_only_its_own_lines(self):
        lines = SMALL_STDERR.splitlines()
        self.assertTrue(lines)
        self.assertEqual([line for line in lines if not line.startswith("vimbra-capture: ")], [])
        self.assertIn("vimbra-capture: wrote %s" % SMALL, lines[-1])

    def test_web_player_streams_bt709_tags_and_index_at_the_front(self):
        v = next(s for s in self.info["streams"] if s["codec_type"] == "video")
        a = next(s for s in self.info["streams"] if s["codec_type"] == "audio")
        self.assertEqual((v["codec_name"], v["width"], v["height"], v["pix_fmt"]), ("h264", 320, 240, "yuv420p"))
        self.assertEqual((v["color_space"], v["color_transfer"], v["color_primaries"], v["color_range"]),
                         ("bt709", "bt709", "bt709", "tv"))
        self.assertEqual(v["r_frame_rate"], "30/1")
        frames = (self.schedule.frames + 1) // 2
        self.assertEqual(int(v["nb_frames"]), frames)
        self.assertAlmostEqual(float(v["duration"]), frames / 30, delta=0.001)
        self.assertEqual((a["codec_name"], int(a["sample_rate"]), a["channels"]), ("aac", RATE, 2))
        self.assertAlmostEqual(float(a["duration"]), frames / 30, delta=0.05)
        boxes = top_level_boxes(SMALL)
        self.assertLess(boxes.index("moov"), boxes.index("mdat"), boxes)

    def test_every_second_show_frame_and_the_first_dark_blue_one(self):
        frames = Frames(SMALL, 320, 240, set(), [corner])
        blue = first_frame_where(frames.summary, 0, lambda rgb: near(rgb, DARK_BLUE))
        # Video frame k is show frame 2k: the first dark-blue show frame, rounded up to an even one.
        self.assertEqual(blue, (self.schedule.greetings + 2) // 2)

    def test_aac_sound_is_aligned_to_the_frames_within_one_frame(self):
        got = decoded(SMALL)
        left = lambda pcm, i: struct.unpack_from("<h", pcm, i * 4)[0]
        # Around the soundtrack's first stab: where does the reference best fit the decoded sound?
        start = self.schedule.hand_over * PER_FRAME
        window = 2048
        reference = [left(MUSIC_PCM, i) for i in range(window)]
        heard = [left(got, i) for i in range(start - 2 * PER_FRAME, start + 2 * PER_FRAME + window)]

        def distance(lag):
            base = 2 * PER_FRAME + lag
            return sum(abs(heard[base + i] - reference[i]) for i in range(0, window, 2))

        best = min(range(-2 * PER_FRAME, 2 * PER_FRAME + 1, 3), key=distance)
        best = min(range(best - 3, best + 4), key=distance)
        self.assertLessEqual(abs(best), PER_FRAME, "the soundtrack starts %d samples off its frame" % best)
        others = [distance(lag) for lag in range(-2 * PER_FRAME, 2 * PER_FRAME + 1, 49)]
        self.assertLess(distance(best), sum(others) / len(others) / 4, "no clear match")


if __name__ == "__main__":
    unittest.main()
