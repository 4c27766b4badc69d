"""The web build's FreeType, cut down to what the page's font needs and built for wasm, draws every glyph of that
font at every size the page can draw it, regular and bold, to the pixel as the desktop's FreeType (Debian's, which
SFML uses) does: the same metrics, bitmaps and kerning. The page rasterises each glyph at its character size times
the view's scale, so every size from the smallest scene's at a small scale to the largest's in a 4K full screen
counts, not only the scenes' own."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from support.deps_script import prefix_of

SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")
SCRIPT = os.path.join(SOURCE, "scripts", "web-deps.sh")
PROJECT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "glyphs")
FONT = os.path.join(SOURCE, "assets", "font.ttf")
JOBS = os.environ.get("JOBS", "4")
ENV = dict(os.environ, NODE_PATH="/usr/share/nodejs")

work = None
drawn = {}  # "cut" / "whole" -> the glyph program's output


# From the 16 px credit line at under half scale to the 40 px headings at 4x.
DRAWN_SIZES = range(6, 161)


def scene_sizes():
    """Every character size a scene sets, from the scenes' own constants."""
    sizes = set()
    for path in glob.glob(os.path.join(SOURCE, "src", "scenes", "*.cpp")):
        with open(path, encoding="utf-8") as f:
            sizes.update(int(n) for n in re.findall(r"constexpr unsigned int \w*[sS]ize = (\d+);", f.read()))
    return sorted(sizes)


def run(step, cwd=None):
    made = subprocess.run(step, capture_output=True, text=True, env=ENV, cwd=cwd)
    if made.returncode != 0:
        raise RuntimeError(" ".join(step) + " failed:\n" + made.stdout[-3000:] + made.stderr[-3000:])
    return made.stdout


def glyphs_on(name, prefix=None):
    """The glyph program's output, built natively on the machine's FreeType or, given a prefix, with emscripten on
    it."""
    build = os.path.join(work, "glyphs-" + name)
    if prefix is None:
        run(["cmake", "-S", PROJECT, "-B", build, "-DCMAKE_BUILD_TYPE=Release"])
        command = [os.path.join(build, "glyphs")]
    else:
        run(["emcmake", "cmake", "-S", PROJECT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
             "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_FIND_ROOT_PATH=" + prefix,
             "-DCMAKE_CROSSCOMPILING_EMULATOR=" + shutil.which("node")])
        # emcc 3.1.6's programs need Node 20's fetch off to read their wasm from a path.
        command = ["node", "--no-experimental-fetch", os.path.join(build, "glyphs.js")]
    run(["cmake", "--build", build])
    return run([*command, FONT, *map(str, DRAWN_SIZES)])


def setUpModule():
    global work
    prefix = prefix_of(SCRIPT)
    work = tempfile.mkdtemp(prefix="vimbra-web-glyphs-")
    drawn["web"] = glyphs_on("web", prefix)
    drawn["desktop"] = glyphs_on("desktop")


def tearDownModule():
    if work:
        shutil.rmtree(work, ignore_errors=True)


class Glyphs(unittest.TestCase):
    def test_the_web_freetype_draws_as_the_desktops(self):
        sizes = scene_sizes()
        self.assertIn(30, sizes)
        self.assertTrue(set(sizes) <= set(DRAWN_SIZES))
        web, desktop = drawn["web"].splitlines(), drawn["desktop"].splitlines()
        self.assertRegex(web[0], r"^font Go Mono \d+ glyphs")
        # A line per size and weight, and the size's kerning.
        self.assertEqual(len(web), 1 + 3 * len(DRAWN_SIZES))
        differ = [w.split(":")[0] for w, d in zip(web, desktop) if w != d]
        self.assertEqual(differ, [], "sizes drawn otherwise in wasm")
        self.assertEqual(web, desktop)


if __name__ == "__main__":
    unittest.main()
