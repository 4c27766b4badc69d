"""libsidplayfp is GPL-2+, so only sidrender and the web build may link it: the desktop intro and the capture
program need no libsidplayfp and hold none of its code (its engine's name, its tune loader's messages), nor our
synthesiser over it. A program that links it, the synthesiser's own test, shows the marks, so the check can fail."""
import os
import re
import subprocess
import unittest

INTRO = os.environ.get("VIMBRA_EXE", "")
CAPTURE = os.environ.get("VIMBRA_CAPTURE_EXE", "")
LINKED = os.environ.get("VIMBRA_SYNTH_LINKED", "")

# Text the library's code carries, linked statically or not, and ours over it.
LIBRARY_MARKS = (b"ReSIDfp", b"SIDTUNE ERROR")
OUR_MARKS = (b"the tune does not load",)
MARKS = LIBRARY_MARKS + OUR_MARKS


def marks_in(path):
    with open(path, "rb") as f:
        data = f.read()
    return [m.decode() for m in MARKS if m in data]


def needed(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


class GplApart(unittest.TestCase):
    def test_the_desktop_programs_hold_no_libsidplayfp(self):
        programs = [p for p in (INTRO, CAPTURE) if p]
        self.assertIn(INTRO, programs, "VIMBRA_EXE names no intro")
        for program in programs:
            with self.subTest(program=os.path.basename(program)):
                self.assertEqual([n for n in needed(program) if "sidplay" in n], [])
                self.assertEqual(marks_in(program), [])

    def test_a_program_that_links_it_shows_every_mark(self):
        # Linked statically (src/synth/CMakeLists.txt), the library's marks are in the program itself.
        self.assertEqual([n for n in needed(LINKED) if "sidplay" in n], [])
        self.assertEqual(marks_in(LINKED), [m.decode() for m in MARKS])


if __name__ == "__main__":
    unittest.main()
