"""Nothing tracked reaches outside the clone: no source includes an absolute path, and no source, build file or
script names a folder that only one machine has (its /tmp, a home). Such a file builds where it was written and
nowhere else; this check fails on every machine instead. Folders made by the temporary-folder functions are fine."""
import os
import re
import subprocess
import unittest

SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")

# Prose may name such paths; what the build and the tests read may not.
PROSE = (".md",)
FAULTS = [
    (re.compile(r'^[ \t]*#[ \t]*(?:include|import)[ \t]*["<][ \t]*/', re.M), "includes an absolute path"),
    # A path of one machine: not part of a longer path, a URL or a variable's expansion ("$tmp/x", "build/tmp").
    (re.compile(r'(?<![\w.~$}/-])/(?:tmp|var/tmp|root|home|Users)(?=[/"\'\s:;)]|$)', re.M),
     "names a folder of one machine"),
]
# Where naming such a folder is the point: CI mounts a private one over the machine's.
ALLOWED = {".ci/run"}


def tracked_texts(root):
    """(name, text) of every tracked file that is text and not prose."""
    out = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True, check=True).stdout
    for name in out.decode().split("\0"):
        if not name or name.endswith(PROSE) or os.path.basename(name).startswith("LICENSE"):
            continue
        path = os.path.join(root, name)
        if not os.path.isfile(path):  # removed from the work tree, not yet from the index
            continue
        with open(path, "rb") as f:
            data = f.read()
        try:
            yield name, data.decode("utf-8")
        except UnicodeDecodeError:
            continue  # media and pictures


def outside_paths(files):
    """'name:line: why: text' for each place in files that reaches outside the clone."""
    found = {}
    for name, text in files:
        if name in ALLOWED:
            continue
        for pattern, why in FAULTS:
            for match in pattern.finditer(text):
                line = text.count("\n", 0, match.start()) + 1
                # One report a line: an absolute include also names its folder.
                found.setdefault((name, line), "%s:%d: %s: %s" % (name, line, why, text.splitlines()[line - 1].strip()))
    return list(found.values())


@unittest.skipUnless(os.path.exists(os.path.join(SOURCE, ".git")), "needs a git checkout in VIMBRA_SOURCE_DIR")
class InsideTheClone(unittest.TestCase):
    def test_no_tracked_file_reaches_outside_the_clone(self):
        self.assertEqual(outside_paths(tracked_texts(SOURCE)), [])

    def test_a_planted_reach_outside_is_found_where_it_was_planted(self):
        files = dict(tracked_texts(SOURCE))
        # (file, text planted at its head): what a machine's own paths look like in each kind of file.
        # The folders are joined at run time, so this file names none itself and the scan above covers it too.
        tmp, home, root, users = ("/" + folder for folder in ("tmp", "home", "root", "Users"))
        planted = [
            ("bench/first_letter.cpp", '#include "%s/ds/stamp.hpp"\n' % tmp),
            ("bench/first_letter.cpp", "#include <%s/dev/work/stamp.hpp>\n" % home),
            ("CMakeLists.txt", "include(%s/cmake/extra.cmake)\n" % root),
            ("scripts/web-build.sh", "prefix=%s/web-deps\n" % tmp),
            ("tests/support/harness.py", 'WORK = os.environ.get("WORK", "%s/vimbra-work")\n' % tmp),
            ("src/web/page/page.js", "importScripts('%s/dev/synth.js');\n" % users),
        ]
        for name, text in planted:
            with self.subTest(name=name, text=text):
                self.assertIn(name, files)
                found = outside_paths([(name, text + files[name])])
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(name + ":1: "), found)

    def test_temporary_folders_urls_and_the_clones_own_paths_pass(self):
        fine = [
            ("a.py", 'work = tempfile.mkdtemp(prefix="vimbra-")\n'),
            ("a.sh", 'tmp=$(mktemp -d)\ncat "$tmp/display"\nrm -rf build/tmp\n'),
            ("a.sh", "node=/usr/bin/node\nNODE_PATH=/usr/share/nodejs\n"),
            ("a.html", '<a href="https://party.example/home/">the page</a>\n'),
            ("a.cpp", '#include "app/Intro.hpp"\n#include <X11/Xlib.h>\n'),
            ("a.sh", 'cache=${XDG_CACHE_HOME:-$HOME/.cache}/vimbra-invitation\n'),
        ]
        self.assertEqual(outside_paths(fine), [])


if __name__ == "__main__":
    unittest.main()
