"""libsidplayfp's mixer draws its dither from vimbra_sid_rand(), ours, and only it: the libsidplayfp the desktop
links (Debian's archive, its one rand() reference renamed) calls vimbra_sid_rand() from its mixer and rand()
nowhere, and a program linking the synthesiser defines vimbra_sid_rand() but neither rand() nor srand(), which
stay the C library's for the whole program. The wasm's libsidplayfp is checked by web.deps."""
import os
import re
import subprocess
import unittest

ARCHIVE = os.environ.get("VIMBRA_SIDPLAYFP_ARCHIVE", "")
LINKED = os.environ.get("VIMBRA_SYNTH_LINKED", "")


LINE = re.compile(r"^(?P<where>.*?):\s*(?:[0-9a-f]+\s+)?(?P<kind>\S)\s+(?P<name>[^@\s]+)")


def symbols(path):
    """(member, kind, name) for every symbol nm lists; member is None for a program."""
    out = subprocess.run(["nm", "-A", path], capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        match = LINE.match(line)
        if match:
            member = match["where"][len(path) + 1:] or None
            found.append((member, match["kind"], match["name"]))
    return found


class OwnRand(unittest.TestCase):
    def test_only_the_mixer_calls_our_dither_and_nothing_calls_rand(self):
        listed = symbols(ARCHIVE)
        self.assertTrue(listed, ARCHIVE)
        calls = lambda name: sorted({m for m, kind, n in listed if kind == "U" and n == name})
        self.assertEqual(calls("vimbra_sid_rand"), ["libsidplayfp_la-mixer.o"])
        self.assertEqual(calls("rand") + calls("srand"), [])

    def test_a_program_with_the_synthesiser_defines_our_dither_and_not_rand(self):
        defined = {n for _, kind, n in symbols(LINKED) if kind not in ("U", "w", "v")}
        self.assertEqual(sorted(defined & {"rand", "srand"}), [])
        self.assertTrue("vimbra_sid_rand" in defined, "%s defines no vimbra_sid_rand" % LINKED)


if __name__ == "__main__":
    unittest.main()
