"""The page and the video draw the same pixels at the same size, and at that size's own pixels: the page's
question and invitation at device pixel ratio 1 (an 800 x 600 drawing buffer) are vimbra-capture's 800 x 600
stills of them (the desktop's own SFML drawing) to the pixel; its invitation at ratio 2 and 3 (1600 x 1200 and
2400 x 1800) is the capture's still at that size within the GPU's filtering; and the page's text grows sharper
with the buffer instead of keeping the 800 x 600 glyphs' blur magnified."""

import base64
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from cases import PageCase
from support.numbers import CANVAS, DARK_BLUE
from test_page import PAGE, setUpModule as unpack_page

HERE = os.path.dirname(os.path.abspath(__file__))
CAPTURE = os.environ.get("VIMBRA_CAPTURE_EXE", "")
WITH_XVFB = os.path.join(HERE, "..", "..", "scripts", "with-xvfb.sh")
RATIOS = (1, 2, 3)
# After the opening, so the invitation's countdown line says the party is on in both: the page runs on today's
# clock, the capture on this one.
AFTER_OPENING = "2021-08-20T12:00:00+02:00"
# The GPU's filtering above the show's own size: Chromium's SwiftShader and Mesa's llvmpipe blend a glyph's edge
# texels a little apart. At 800 x 600 the pixels must be the same.
FILTERING = 8

stills = {}  # (still, ratio) -> the capture's still, RGB bytes
work = None


def setUpModule():
    global work
    unpack_page()
    if not CAPTURE:
        return
    work = tempfile.mkdtemp(prefix="vimbra-crisp-")
    for ratio in RATIOS:
        size = "%dx%d" % (800 * ratio, 600 * ratio)
        folder = os.path.join(work, size)
        command = [CAPTURE, "--size", size, "--hold", "0.5", "--at", AFTER_OPENING, "--stills", folder,
                   os.path.join(work, size + ".mkv")]
        if not os.environ.get("DISPLAY"):
            command = [WITH_XVFB, "800x600"] + command
        subprocess.run(command, check=True, capture_output=True, timeout=900)
        for still in ("1-question", "7-invitation"):
            stills[still, ratio] = subprocess.run(["convert", os.path.join(folder, still + ".png"), "-depth", "8",
                                                   "rgb:-"], capture_output=True, check=True).stdout


def edge_share(rgb, width, height):
    """Of the text's pixels on the dark blue, the share between 10 % and 90 % of the way to white: about one
    pixel of edge per stroke side, so it falls as a glyph rasterised at its shown size grows."""
    edge = ink = 0
    for i in range(0, width * height * 3, 3):
        level = (rgb[i] - DARK_BLUE[0]) / (255 - DARK_BLUE[0])
        if level >= 0.9:
            ink += 1
        elif level > 0.1:
            edge += 1
    return edge / max(1, edge + ink)


@unittest.skipUnless(CAPTURE, "vimbra-capture is not built")
class PageAndVideo(PageCase, unittest.TestCase):
    page = PAGE

    def assert_same(self, page, video, what, tolerance):
        self.assertEqual(len(page), len(video))
        worst = max(abs(a - b) for a, b in zip(page, video))
        differ = sum(1 for a, b in zip(page, video) if a != b)
        print("%s: %d channels differ, by at most %d" % (what, differ, worst))
        self.assertLessEqual(worst, tolerance, "the page's %s is not the video's" % what)

    def grab_at(self, visit, ratio):
        """The canvas as the next frame drew it, once its buffer is 800 x 600 CSS pixels at `ratio`."""
        visit.tab.send("Emulation.setDeviceMetricsOverride",
                       {"width": 1024, "height": 768, "deviceScaleFactor": ratio, "mobile": False})
        width, height = 800 * ratio, 600 * ratio
        visit.tab.wait_for("document.querySelector(%r).width === %d && document.querySelector(%r).height === %d"
                           % (CANVAS, width, CANVAS, height), 20)
        for _ in range(10):
            got = visit.tab.evaluate("window.__vimbraAudio.grab(%r)" % CANVAS)
            if (got["width"], got["height"]) == (width, height):
                rgba = base64.b64decode(got["data"])
                return bytes(b for i, b in enumerate(rgba) if i % 4 != 3)
        self.fail("the canvas never drew at %dx%d" % (width, height))

    def test_the_page_draws_the_videos_pixels_at_every_buffer_size_sharper_as_it_grows(self):
        visit = self.visit(size=(1024, 768))
        self.begin(visit, "window")
        # "Imbra?" answered "Ja." holds from 1.5 s to 3 s of the jingle; its "b" at 30 px is one of the glyphs
        # wasm's FreeType once drew otherwise than the desktop's.
        visit.tab.wait_for("window.__vimbraAudio.showTime() > 1.6", 30)
        got = visit.tab.evaluate("window.__vimbraAudio.grab(%r)" % CANVAS)
        self.assertTrue(1.55 < got["before"] and got["after"] < 2.95, "the question was not on: %r" % got)
        self.assertEqual((got["width"], got["height"]), (800, 600))
        rgba = base64.b64decode(got["data"])
        self.assert_same(bytes(b for i, b in enumerate(rgba) if i % 4 != 3), stills["1-question", 1],
                         "800x600 question", 0)
        # The soundtrack ends at about 37 s of the show's clock, which stops with the sound; the invitation holds
        # from then on.
        try:
            visit.tab.wait_for("window.__vimbraAudio.showTime() > 34", 90)
        except AssertionError:
            self.fail("the show did not reach the invitation: state %r, message %r"
                      % (visit.tab.state(), visit.message()))
        time.sleep(6)
        self.assertEqual(visit.tab.state(), "playing", visit.message())
        shares = {}
        for ratio in RATIOS:
            with self.subTest(ratio=ratio):
                width, height = 800 * ratio, 600 * ratio
                page = self.grab_at(visit, ratio)
                # At the show's own size the glyphs are the desktop's to the pixel: nothing is filtered there.
                self.assert_same(page, stills["7-invitation", ratio], "%dx%d invitation" % (width, height),
                                 0 if ratio == 1 else FILTERING)
                shares[ratio] = edge_share(page, width, height)
        print("text edge shares: %r" % shares)
        # 0.55 at 1x; the 800 x 600 glyphs magnified keep that or more (0.93 at 2x), glyphs rasterised at the
        # buffer's size about halve it for each doubling.
        self.assertLess(shares[2], shares[1] * 0.75)
        self.assertLess(shares[3], shares[2] * 0.85)
        self.assertEqual(visit.tab.state(), "playing")
        self.assertEqual(visit.exceptions(), [])


def tearDownModule():
    if work:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
