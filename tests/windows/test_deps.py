"""The Windows libraries' script: a run that finds its prefix needs no network and rebuilds nothing; the
prefix holds what a consumer finds; a missing tool is named with the Debian package that brings it, and
sources apt cannot reach are said to be so."""

import os
import unittest

from support.deps_script import ScriptChecks, prefix_of

SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")
SCRIPT = os.path.join(SOURCE, "scripts", "windows-deps.sh")

prefix = ""


def setUpModule():
    global prefix
    prefix = prefix_of(SCRIPT)


class Script(ScriptChecks, unittest.TestCase):
    script = SCRIPT
    stamp = os.path.join("share", "vimbra-windows-deps", "versions.txt")
    cache_variable = "VIMBRA_WINDOWS_DEPS"
    first_source = "libsfml"
    missing = [
        (("x86_64-w64-mingw32-gcc-posix", "x86_64-w64-mingw32-g++-posix"), "mingw-w64"),
        (("cmake",), "cmake"),
        (("dpkg-source",), "dpkg-dev"),
    ]


class Prefix(unittest.TestCase):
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


if __name__ == "__main__":
    unittest.main()
