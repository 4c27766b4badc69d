"""The Windows libraries' script: a run that finds its prefix needs no network and rebuilds nothing; the
prefix holds what a consumer finds; a missing tool is named with the Debian package that brings it, and
sources apt cannot reach are said to be so."""

import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")
SCRIPT = os.path.join(SOURCE, "scripts", "windows-deps.sh")

prefix = ""


def setUpModule():
    global prefix
    made = subprocess.run([SCRIPT], capture_output=True, text=True)
    if made.returncode != 0:
        raise RuntimeError("windows-deps.sh failed:\n" + made.stderr)
    prefix = made.stdout.strip().splitlines()[-1]


def no_network_namespace():
    """Why this user cannot make a private network namespace (a container may forbid it), or None if it can."""
    probe = subprocess.run(["unshare", "-rn", "true"], capture_output=True, text=True)
    return None if probe.returncode == 0 else "no network namespace for this user: " + probe.stderr.strip()


NO_NETWORK_NAMESPACE = no_network_namespace()
needs_network_namespace = unittest.skipIf(NO_NETWORK_NAMESPACE, NO_NETWORK_NAMESPACE)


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


def offline(*command, **kwargs):
    """Runs in a private network namespace without interfaces, where any download fails."""
    return subprocess.run(["unshare", "-rn", *command], capture_output=True, text=True, **kwargs)


class Failures(unittest.TestCase):
    CASES = [
        # hidden commands, the package the message must name
        (("x86_64-w64-mingw32-gcc-posix", "x86_64-w64-mingw32-g++-posix"), "mingw-w64"),
        (("cmake",), "cmake"),
        (("dpkg-source",), "dpkg-dev"),
    ]

    def test_a_missing_tool_is_named(self):
        for hidden, package in self.CASES:
            with self.subTest(hidden=hidden), tempfile.TemporaryDirectory() as bin_dir:
                for directory in os.environ["PATH"].split(os.pathsep):
                    if not os.path.isdir(directory):
                        continue
                    for name in os.listdir(directory):
                        link = os.path.join(bin_dir, name)
                        if name not in hidden and not os.path.lexists(link):
                            os.symlink(os.path.join(directory, name), link)
                made = subprocess.run([shutil.which("sh"), SCRIPT], capture_output=True, text=True,
                                      env=dict(os.environ, PATH=bin_dir))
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
