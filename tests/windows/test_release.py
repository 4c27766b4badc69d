"""The executable of the Windows release zip: what it asks of Windows and what Explorer shows of it."""

import os
import re
import subprocess
import tempfile
import unittest
import zipfile

ZIP = os.environ.get("VIMBRA_WINDOWS_ZIP", "")
VERSION = os.environ.get("VIMBRA_VERSION", "")
OBJDUMP = "x86_64-w64-mingw32-objdump"
WINDRES = "x86_64-w64-mingw32-windres"

# What 64-bit Windows itself ships: the executable may import nothing else (no DLL travels beside it).
WINDOWS_DLLS = {
    "advapi32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll",
    "opengl32.dll", "setupapi.dll", "shell32.dll", "user32.dll", "version.dll", "winmm.dll", "cfgmgr32.dll",
    "dinput8.dll", "dxgi.dll", "hid.dll", "ws2_32.dll", "shlwapi.dll", "comdlg32.dll", "uuid.dll",
}


class Release(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(ZIP):
            raise AssertionError("no release zip at %r: scripts/windows-build.sh makes it" % ZIP)
        cls.tmp = tempfile.TemporaryDirectory()
        with zipfile.ZipFile(ZIP) as z:
            cls.names = z.namelist()
            z.extractall(cls.tmp.name)
        top = "vimbra-invitation-%s/" % VERSION
        cls.exe = os.path.join(cls.tmp.name, top, "vimbra-invitation.exe")
        cls.headers = subprocess.run([OBJDUMP, "-p", cls.exe], capture_output=True, text=True, check=True).stdout

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_the_exe_is_a_64_bit_gui_program_importing_only_windows_own_dlls(self):
        self.assertIn("file format pei-x86-64", self.headers)
        self.assertRegex(self.headers, r"Subsystem\s+00000002\s+\(Windows GUI\)")
        imports = {m.lower() for m in re.findall(r"DLL Name: (\S+)", self.headers)}
        self.assertTrue(imports, "no import table found")
        self.assertEqual(imports - WINDOWS_DLLS, set())
        self.assertIn("opengl32.dll", imports)

    def test_the_exe_carries_its_icon_group_and_version_for_explorer(self):
        resources = subprocess.run([WINDRES, "-J", "coff", "-i", self.exe, "-O", "rc"], capture_output=True,
                                   text=True, check=True).stdout
        self.assertEqual(len(re.findall(r"\bRT_GROUP_ICON\b", resources)), 1)
        self.assertEqual(len(re.findall(r"\bRT_ICON\b", resources)), 6)
        self.assertRegex(resources, r'VALUE "ProductName", "Vimbra 2021 Invitation')
        self.assertRegex(resources, r'VALUE "FileVersion", "%s' % re.escape(VERSION))
        self.assertRegex(resources, r'VALUE "LegalCopyright", "[^"]*MIT')
        self.assertRegex(resources, r'VALUE "OriginalFilename", "vimbra-invitation.exe')


if __name__ == "__main__":
    unittest.main()
