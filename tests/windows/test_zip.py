"""The Windows release zip: one executable packs into the same bytes whatever its file's time, folder and
the umask; the listing in its order, with fixed times and permissions; the readme as Windows reads it;
and the executable itself holds no link time and no path of the machine that built it."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")
EXE = os.environ.get("VIMBRA_WINDOWS_EXE", "")
# Run by hand, without ctest's work folder, a fresh temporary one: never the current folder.
WORK = os.environ.get("VIMBRA_WINDOWS_WORK") or tempfile.mkdtemp(prefix="vimbra-windows-zip-")
VERSION = os.environ.get("VIMBRA_VERSION", "")
OBJDUMP = os.environ.get("VIMBRA_MINGW_OBJDUMP", "x86_64-w64-mingw32-objdump")

EPOCH = 1628946000  # any fixed moment will do; an even second, as zip times are
EVENT_URL = "https://party.example/vimbra"
TOP = "vimbra-invitation-" + VERSION + "/"

# The release as a visitor unpacks it, in the zip's order.
LISTING = [
    "",
    "vimbra-invitation.exe",
    "readme.txt",
    "LICENSE.txt",
    "licenses/",
    "licenses/font/",
    "licenses/font/LICENSE.txt",
    "licenses/SFML/",
    "licenses/SFML/debian-copyright.txt",
    "licenses/SFML/license.txt",
    "licenses/FreeType/",
    "licenses/FreeType/FTL.TXT",
    "licenses/FreeType/LICENSE.TXT",
    "licenses/FreeType/debian-copyright.txt",
    "licenses/SDL2/",
    "licenses/SDL2/LICENSE.txt",
    "licenses/SDL2/debian-copyright.txt",
    "licenses/libFLAC/",
    "licenses/libFLAC/COPYING.Xiph.txt",
    "licenses/libFLAC/debian-copyright.txt",
]

zips = {}  # "first" / "second" -> path
deps = ""


def pack(exe, out, umask):
    made = subprocess.run(
        ["python3", os.path.join(SOURCE, "scripts", "windows-zip.py"), exe, "--deps", deps, "--event-url",
         EVENT_URL, "--output-dir", out],
        capture_output=True, text=True, env=dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH)),
        preexec_fn=lambda: os.umask(umask))
    if made.returncode != 0:
        raise RuntimeError("windows-zip.py failed:\n" + made.stderr)
    return made.stdout.strip().splitlines()[-1]


def setUpModule():
    global deps
    if not os.path.isfile(EXE):
        raise RuntimeError("no Windows executable at '{}': build it (make windows) or set VIMBRA_WINDOWS_EXE".format(EXE))
    made = subprocess.run([os.path.join(SOURCE, "scripts", "windows-deps.sh")], capture_output=True, text=True)
    if made.returncode != 0:
        raise RuntimeError("windows-deps.sh failed:\n" + made.stderr)
    deps = made.stdout.strip().splitlines()[-1]

    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(os.path.join(WORK, "copy"))
    zips["first"] = pack(EXE, os.path.join(WORK, "first"), 0o022)
    # The same bytes from another folder, another file time, another umask.
    copy = os.path.join(WORK, "copy", "vimbra-invitation.exe")
    shutil.copyfile(EXE, copy)
    os.utime(copy, (time.time() + 3600, time.time() + 3600))
    zips["second"] = pack(copy, os.path.join(WORK, "second"), 0o077)


class ReleaseZip(unittest.TestCase):
    def test_the_same_executable_gives_the_same_bytes(self):
        self.assertEqual(os.path.basename(zips["first"]), "vimbra-invitation-" + VERSION + "-win64.zip")
        with open(zips["first"], "rb") as a, open(zips["second"], "rb") as b:
            self.assertTrue(a.read() == b.read(), "two packings of one executable differ")

    def test_listing_order_times_and_permissions(self):
        with zipfile.ZipFile(zips["first"]) as z:
            infos = z.infolist()
            self.assertEqual([i.filename for i in infos], [TOP + name for name in LISTING])
            stamp = time.gmtime(EPOCH)[:6]
            for info in infos:
                with self.subTest(entry=info.filename):
                    self.assertEqual(info.date_time, stamp)
                    mode = info.external_attr >> 16
                    if info.is_dir():
                        self.assertEqual(mode, 0o40755)
                    else:
                        self.assertEqual(mode, 0o100755 if info.filename.endswith(".exe") else 0o100644)
                        self.assertGreater(info.file_size, 0)
            with open(EXE, "rb") as f:
                self.assertTrue(z.read(TOP + "vimbra-invitation.exe") == f.read(), "the executable was altered")

    def test_texts_read_on_windows(self):
        with zipfile.ZipFile(zips["first"]) as z:
            for name in z.namelist():
                if not name.endswith((".txt", ".TXT")):
                    continue
                with self.subTest(entry=name):
                    data = z.read(name)
                    self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "a line not ended by CR LF")
            readme = z.read(TOP + "readme.txt").decode("ascii")
        self.assertNotIn("@", readme.replace(EVENT_URL, ""), "a placeholder left in the readme")
        for expected in (EVENT_URL, "vimbra-invitation " + VERSION, "2021-08-14 15:00 CEST", "Fullscreen, Window or Exit?",
                         "Escape", "64-bit Windows 7"):
            self.assertIn(expected, readme)


class Executable(unittest.TestCase):
    def test_no_link_time_and_no_build_path(self):
        headers = subprocess.run([OBJDUMP, "-p", EXE], capture_output=True, text=True, check=True).stdout
        stamp = [line for line in headers.splitlines() if line.startswith("Time/Date")]
        self.assertEqual(stamp, ["Time/Date\t\tThu Jan  1 00:00:00 1970"])
        with open(EXE, "rb") as f:
            data = f.read()
        for path in {SOURCE, os.path.dirname(os.path.abspath(EXE)), deps, os.path.expanduser("~")}:
            with self.subTest(path=path):
                self.assertNotIn(path.encode(), data)


if __name__ == "__main__":
    unittest.main()
