"""The web build's FreeType, cut down to what the page's font needs, draws every glyph of that font at every size
the scenes use, regular and bold, to the pixel as the whole FreeType of the same source package does in wasm:
the same metrics, bitmaps and kerning. The whole one is built here from the source package the prefix keeps."""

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


def whole_freetype(prefix, into):
    """FreeType from the prefix's kept source package, all its modules and options, as the web libraries' script
    built it before it was cut down."""
    dsc = glob.glob(os.path.join(prefix, "share", "sources", "freetype", "freetype_*.dsc"))
    if len(dsc) != 1:
        raise RuntimeError("no one freetype .dsc kept in " + prefix)
    src = os.path.join(work, "freetype-src")
    run(["dpkg-source", "--no-check", "-x", dsc[0], src])
    build = os.path.join(work, "freetype-build")
    run(["emcmake", "cmake", "-S", src, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_INSTALL_PREFIX=" + into,
         "-DBUILD_SHARED_LIBS=OFF", "-DFT_DISABLE_ZLIB=TRUE", "-DFT_DISABLE_BZIP2=TRUE", "-DFT_DISABLE_PNG=TRUE",
         "-DFT_DISABLE_HARFBUZZ=TRUE", "-DFT_DISABLE_BROTLI=TRUE"])
    run(["cmake", "--build", build, "-j" + JOBS])
    run(["cmake", "--install", build])


def glyphs_on(prefix, name):
    build = os.path.join(work, "glyphs-" + name)
    run(["emcmake", "cmake", "-S", PROJECT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_PREFIX_PATH=" + prefix,
         "-DCMAKE_FIND_ROOT_PATH=" + prefix, "-DCMAKE_CROSSCOMPILING_EMULATOR=" + shutil.which("node")])
    run(["cmake", "--build", build])
    # emcc 3.1.6's programs need Node 20's fetch off to read their wasm from a path.
    return run(["node", "--no-experimental-fetch", os.path.join(build, "glyphs.js"), FONT,
                *map(str, scene_sizes())])


def setUpModule():
    global work
    prefix = prefix_of(SCRIPT)
    work = tempfile.mkdtemp(prefix="vimbra-web-glyphs-")
    whole = os.path.join(work, "whole")
    whole_freetype(prefix, whole)
    drawn["cut"] = glyphs_on(prefix, "cut")
    drawn["whole"] = glyphs_on(whole, "whole")


def tearDownModule():
    if work:
        shutil.rmtree(work, ignore_errors=True)


class Glyphs(unittest.TestCase):
    def test_the_cut_freetype_draws_as_the_whole_one(self):
        sizes = scene_sizes()
        self.assertIn(30, sizes)
        cut, whole = drawn["cut"].splitlines(), drawn["whole"].splitlines()
        self.assertRegex(cut[0], r"^font Go Mono \d+ glyphs")
        # A line per size and weight, and the size's kerning.
        self.assertEqual(len(cut), 1 + 3 * len(sizes))
        self.assertEqual(cut, whole)


if __name__ == "__main__":
    unittest.main()
