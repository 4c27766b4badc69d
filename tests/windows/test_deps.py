"""The Windows libraries' script: a run that finds its prefix needs no network and rebuilds nothing; the
prefix holds what a consumer finds; a missing tool is named with the Debian package that brings it, and
sources apt cannot reach are said to be so."""

import os
import subprocess
import tempfile
import unittest

from support.deps_script import needs_network_namespace, offline, prefix_of, run_without

SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")
SCRIPT = os.path.join(SOURCE, "scripts", "windows-deps.sh")

prefix = ""


def setUpModule():
    global prefix
    prefix = prefix_of(SCRIPT)



class Cache(unittest.TestCase):
    @needs_network_namespace
    def test_a_second_run_is_offline_and_builds_nothing(self):
        stamp = os.path.join(prefix, "share", "vimbra-windows-deps", "versions.txt")
        before = os.stat(stamp).st_mtime_ns
        made = offline(SCRIPT)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertEqual(made.stdout.strip().splitlines()[-1], prefix)
        self.assertEqual(os.stat(stamp).st_mtime_ns, before)
        self.assertFalse(os.path.exists(prefix + ".work"), "a work folder was made")

    def test_prefix_holds_what_a_consumer_finds(self):
        for path in ("lib/libsfml-graphics-s.a", "lib/libsfml-window-s.a", "lib/libsfml-system-s.a",
                     "lib/libfreetype.a", "lib/libSDL2.a", "lib/libFLAC.a", "lib/cmake/SFML/SFMLConfig.cmake",
                     "lib/cmake/SDL2/SDL2Config.cmake", "lib/cmake/FLAC/flac-config.cmake",
                     "share/licenses/SFML/license.md", "share/licenses/FreeType/FTL.TXT",
                     "share/licenses/SDL2/LICENSE.txt", "share/licenses/libFLAC/COPYING.Xiph"):
            with self.subTest(path=path):
                self.assertTrue(os.path.isfile(os.path.join(prefix, path)))
        # The installed configurations as fixed up for MinGW on a case-sensitive file system.
        with open(os.path.join(prefix, "lib/cmake/SFML/SFMLConfigDependencies.cmake")) as f:
            self.assertNotIn('"OpenGL32"', f.read())
        with open(os.path.join(prefix, "lib/cmake/FLAC/flac-config.cmake")) as f:
            self.assertNotIn("Ogg", f.read())



class Failures(unittest.TestCase):
    CASES = [
        # hidden commands, the package the message must name
        (("x86_64-w64-mingw32-gcc-posix", "x86_64-w64-mingw32-g++-posix"), "mingw-w64"),
        (("cmake",), "cmake"),
        (("dpkg-source",), "dpkg-dev"),
    ]

    def test_a_missing_tool_is_named(self):
        for hidden, package in self.CASES:
            with self.subTest(hidden=hidden):
                made = run_without(SCRIPT, hidden)
                self.assertEqual(made.returncode, 1)
                self.assertEqual(made.stdout, "")
                self.assertIn(package, made.stderr)

    @needs_network_namespace
    def test_no_reachable_sources_is_said(self):
        with tempfile.TemporaryDirectory() as cache:
            made = offline(SCRIPT, env=dict(os.environ, VIMBRA_WINDOWS_DEPS=cache))
            self.assertEqual(made.returncode, 1)
            self.assertEqual(made.stdout, "")
            self.assertIn("no source package 'libsfml' reachable", made.stderr)
            self.assertEqual(sorted(os.listdir(cache)), ["apt"], "something was built")


if __name__ == "__main__":
    unittest.main()
