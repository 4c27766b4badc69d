"""The web libraries' script: a run that finds its prefix needs no network and rebuilds nothing; a wasm
program configured on the prefix alone finds FreeType and libFLAC, links and reads a real font and decodes a real
FLAC under Node (libsidplayfp's user is the synthesiser's own wasm test); every library's licence is there; a
missing tool is named with the Debian package that brings it, and sources apt cannot reach are said to be so."""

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
FLAC = os.path.join(SOURCE, "assets", "jingle.flac")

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


def stream_info(path):
    """(sample rate, channels, total samples) from a FLAC file's STREAMINFO block."""
    with open(path, "rb") as f:
        data = f.read(42)
    assert data[:4] == b"fLaC" and data[4] & 0x7F == 0, "no STREAMINFO first in " + path
    bits = int.from_bytes(data[18:26], "big")  # rate 20, channels-1 3, bits-1 5, total samples 36
    return bits >> 44, ((bits >> 41) & 7) + 1, bits & (2**36 - 1)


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
    def test_a_wasm_program_on_the_prefix_reads_a_font_and_decodes_flac(self):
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
            made = subprocess.run(["node", os.path.join(build, "consumer.js"), FONT, FLAC], capture_output=True,
                                  text=True, env=env, timeout=120)
        self.assertEqual(made.returncode, 0, made.stderr)
        rate, channels, samples = stream_info(FLAC)
        self.assertEqual(made.stdout.splitlines(), [
            # The font keeps Go Mono's family name (README).
            "font Go Mono {}".format(glyph_count(FONT)),
            "flac {} {} {}".format(rate, channels, samples),
            "decoded {}".format(samples),
        ])

    def test_licences_of_every_library(self):
        for path in ("FreeType/FTL.TXT", "FreeType/LICENSE.TXT", "FreeType/debian-copyright",
                     "libFLAC/COPYING.Xiph", "libFLAC/debian-copyright",
                     "libsidplayfp/COPYING", "libsidplayfp/debian-copyright"):
            with self.subTest(path=path):
                self.assertGreater(os.path.getsize(os.path.join(prefix, "share", "licenses", path)), 0)


if __name__ == "__main__":
    unittest.main()
