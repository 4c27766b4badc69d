"""The music's synthesiser (src/synth/) built for wasm on the web libraries' prefix alone, as the page will run
it: under Node, every sample of both committed tracks exactly, rendered in pieces of every size; nothing but the
mixer draws from rand(); a tune that is none, a 6502 that halts and broken mastering data come back as errors
instead of aborting the module."""

import os
import shutil
import subprocess
import tempfile
import unittest

from support.deps_script import prefix_of
from support.sound import decoded

SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")
SCRIPT = os.path.join(SOURCE, "scripts", "web-deps.sh")
PROJECT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "synth")
ASSETS = os.path.join(SOURCE, "assets")
TRACKS = ("jingle", "soundtrack")

build = None
checked = None


def total_frames(path):
    """The total samples per channel in a FLAC file's STREAMINFO block."""
    with open(path, "rb") as f:
        data = f.read(42)
    assert data[:4] == b"fLaC", path
    return int.from_bytes(data[18:26], "big") & (2**36 - 1)


def setUpModule():
    global build, checked
    prefix = prefix_of(SCRIPT)
    build = tempfile.mkdtemp(prefix="vimbra-synth-wasm-")
    # The tracks as the desktop decodes them, for the checker to hold its output against.
    for track in TRACKS:
        with open(os.path.join(build, track + ".pcm"), "wb") as f:
            f.write(decoded(os.path.join(ASSETS, track + ".flac")))
    env = dict(os.environ, NODE_PATH="/usr/share/nodejs")
    steps = [
        ["emcmake", "cmake", "-S", PROJECT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
         "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_FIND_ROOT_PATH=" + prefix,
         "-DCMAKE_CROSSCOMPILING_EMULATOR=" + shutil.which("node")],
        ["cmake", "--build", build, "--target", "synth_check", "-j" + os.environ.get("JOBS", "4")],
    ]
    for step in steps:
        made = subprocess.run(step, capture_output=True, text=True, env=env)
        if made.returncode != 0:
            raise RuntimeError(" ".join(step) + " failed:\n" + made.stdout[-3000:] + made.stderr[-3000:])
    # emcc 3.1.6's programs need Node 20's fetch off to read their wasm from a path.
    checked = subprocess.run(["node", "--no-experimental-fetch", os.path.join(build, "synth_check.js"), ASSETS,
                              build, *TRACKS], capture_output=True, text=True, env=env, timeout=600)


def tearDownModule():
    if build:
        shutil.rmtree(build, ignore_errors=True)


class Wasm(unittest.TestCase):
    def lines(self):
        self.assertEqual(checked.returncode, 0, checked.stderr)
        return checked.stdout.splitlines()

    def test_every_sample_of_both_tracks_is_the_committed_flacs(self):
        frames = {t: total_frames(os.path.join(ASSETS, t + ".flac")) for t in TRACKS}
        self.assertGreater(min(frames.values()), 44100)
        self.assertEqual(self.lines()[:3], [
            "jingle {0} frames of {0}, 0 differ".format(frames["jingle"]),
            "soundtrack {0} frames of {0}, 0 differ".format(frames["soundtrack"]),
            "strays 0",
        ])

    def test_broken_input_fails_with_its_reason(self):
        self.assertEqual(self.lines()[3:], [
            "not a tune: the tune does not load: no PSID or RSID header",
            "halted: the emulation stopped: Illegal instruction executed",
            'bad gain: line 5: expected a number after gain, got "none"',
        ])


if __name__ == "__main__":
    unittest.main()
