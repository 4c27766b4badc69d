"""The web libraries' script: a run that finds its prefix needs no network and rebuilds nothing; a wasm
program configured on the prefix alone finds FreeType, links and reads a real font under Node (libsidplayfp's user
is the synthesiser's own wasm test); libsidplayfp's mixer calls our dither by its own name, and nothing of it calls
rand(); no libFLAC, which nothing of the page needs; every library's licence is there; a missing tool is named with
the Debian package that brings it, and sources apt cannot reach are said to be so."""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from support.deps_script import ScriptChecks, prefix_of

SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")
SCRIPT = os.path.join(SOURCE, "scripts", "web-deps.sh")
CONSUMER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "consumer")
FONT = os.path.join(SOURCE, "assets", "font.ttf")

prefix = ""


def setUpModule():
    global prefix
    prefix = prefix_of(SCRIPT)


def glyph_count(path):
    """numGlyphs from a TrueType font's maxp table."""
    with open(path, "rb") as f:
        data = f.read()
    tables = struct.unpack(">H", data[4:6])[0]
    for i in range(tables):
        tag, _, offset, _ = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        if tag == b"maxp":
            return struct.unpack(">H", data[offset + 4:offset + 6])[0]
    raise AssertionError("no maxp table in " + path)


class Script(ScriptChecks, unittest.TestCase):
    script = SCRIPT
    stamp = os.path.join("share", "vimbra-web-deps", "versions.txt")
    cache_variable = "VIMBRA_WEB_DEPS"
    first_source = "freetype"
    missing = [
        (("emcc", "emcmake"), "emscripten"),
        (("node",), "nodejs"),
        (("cmake",), "cmake"),
        (("dpkg-source",), "dpkg-dev"),
    ]


class Prefix(unittest.TestCase):
    def test_a_wasm_program_on_the_prefix_reads_a_font(self):
        env = dict(os.environ, NODE_PATH="/usr/share/nodejs")
        with tempfile.TemporaryDirectory() as build:
            # Configured as scripts/web-build.sh configures the intro.
            steps = [
                ["emcmake", "cmake", "-S", CONSUMER, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                 "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_FIND_ROOT_PATH=" + prefix,
                 "-DCMAKE_CROSSCOMPILING_EMULATOR=" + shutil.which("node")],
                ["cmake", "--build", build],
            ]
            for step in steps:
                made = subprocess.run(step, capture_output=True, text=True, env=env)
                self.assertEqual(made.returncode, 0, made.stdout[-3000:] + made.stderr[-3000:])
            made = subprocess.run(["node", os.path.join(build, "consumer.js"), FONT], capture_output=True,
                                  text=True, env=env, timeout=120)
        self.assertEqual(made.returncode, 0, made.stderr)
        # The font keeps Go Mono's family name (README).
        self.assertEqual(made.stdout.splitlines(), ["font Go Mono {}".format(glyph_count(FONT))])

    def test_the_mixer_calls_our_dither_and_nothing_calls_rand(self):
        # Compiled with -Drand=vimbra_sid_rand: musl's rand() stays musl's, the mixer draws from Dither.cpp.
        listed = subprocess.run(["emnm", "-A", os.path.join(prefix, "lib", "libsidplayfp.a")], capture_output=True,
                                text=True, check=True).stdout.splitlines()
        calls = lambda name: sorted({line.split(":")[1] for line in listed if line.split()[-2:] == ["U", name]})
        self.assertEqual(calls("vimbra_sid_rand"), ["libsidplayfp_la-mixer.o"])
        self.assertEqual(calls("rand") + calls("srand"), [])

    def test_no_libflac(self):
        for path in ("lib/libFLAC.a", "include/FLAC", "share/licenses/libFLAC"):
            with self.subTest(path=path):
                self.assertFalse(os.path.exists(os.path.join(prefix, path)), "the prefix holds " + path)

    def test_licences_of_every_library(self):
        for path in ("FreeType/FTL.TXT", "FreeType/LICENSE.TXT", "FreeType/debian-copyright",
                     "libsidplayfp/COPYING", "libsidplayfp/debian-copyright"):
            with self.subTest(path=path):
                self.assertGreater(os.path.getsize(os.path.join(prefix, "share", "licenses", path)), 0)


if __name__ == "__main__":
    unittest.main()
