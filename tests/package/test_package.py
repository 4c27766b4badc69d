"""The packages and the install tree: lintian, the desktop and AppStream validators, man, apt, and the
packaged intro run from its unpacked tree under a real X server."""

import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

from support import harness

BUILD = os.environ.get("VIMBRA_BUILD_DIR", "")
# Run by hand, without ctest's work folder, a fresh temporary one: never the current folder.
WORK = os.environ.get("VIMBRA_PACKAGE_WORK") or tempfile.mkdtemp(prefix="vimbra-package-")
SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")
HAS_CAPTURE = os.environ.get("VIMBRA_HAS_CAPTURE") == "1"
# Package lists of the machine's own sources, fetched here when the machine keeps none (as a container may).
APT_STATE = os.environ.get("VIMBRA_APT_STATE") or tempfile.mkdtemp(prefix="vimbra-apt-")
SYSTEM_LISTS = "/var/lib/apt/lists"

THEME_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
DESKTOP_ENTRY = "usr/share/applications/vimbra-invitation.desktop"

# Warnings lintian may still give, each with the reason it stays.
EXPLAINED_WARNINGS = {
    # The packages are made for people installing from this project, not uploaded to Debian, so there
    # is no "intent to package" bug for the first changelog entry to close.
    "initial-upload-closes-no-bugs",
}

debs = {}  # package name -> .deb path
trees = {}  # package name -> the .deb unpacked


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def setUpModule():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    made = run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B",
               os.path.join(WORK, "dist"), cwd=BUILD)
    if made.returncode != 0:
        raise RuntimeError("cpack failed:\n" + made.stdout + made.stderr)
    for deb in glob.glob(os.path.join(WORK, "dist", "*.deb")):
        name = run("dpkg-deb", "-f", deb, "Package", check=True).stdout.strip()
        debs[name] = deb
        trees[name] = os.path.join(WORK, "root-" + name)
        subprocess.run(["dpkg-deb", "-x", deb, trees[name]], check=True)


def desktop_entry(path):
    with open(path, encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line and not line.startswith("#"))


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", header[16:24])


def files_under(root):
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, _, names in os.walk(root) for f in names)


class Packages(unittest.TestCase):
    def test_each_program_has_a_package_of_its_own(self):
        expected = {"vimbra-invitation", "vimbra-capture"} if HAS_CAPTURE else {"vimbra-invitation"}
        self.assertEqual(set(debs), expected)
        intro = files_under(trees["vimbra-invitation"])
        self.assertIn("usr/games/vimbra-invitation", intro)
        self.assertFalse([f for f in intro if "capture" in f], "the intro's package holds capture files")
        depends = run("dpkg-deb", "-f", debs["vimbra-invitation"], "Depends").stdout
        self.assertIn("libsfml-graphics2.5", depends, "dependencies not computed from the libraries")
        self.assertNotIn("libav", depends, "installing the intro would pull in FFmpeg")
        if HAS_CAPTURE:
            capture = files_under(trees["vimbra-capture"])
            self.assertIn("usr/bin/vimbra-capture", capture)
            self.assertFalse([f for f in capture if "vimbra-invitation" in f and "doc/" not in f], capture)
            self.assertIn("libavcodec", run("dpkg-deb", "-f", debs["vimbra-capture"], "Depends").stdout)

    def test_lintian_finds_no_error_and_only_explained_warnings(self):
        for name, deb in debs.items():
            with self.subTest(package=name):
                out = run("lintian", "--fail-on", "none", deb).stdout.splitlines()
                errors = [line for line in out if line.startswith("E:")]
                warnings = [line for line in out if line.startswith("W:")]
                self.assertEqual(errors, [])
                self.assertEqual([w for w in warnings if w.split()[2] not in EXPLAINED_WARNINGS], [])

    def test_dependencies_resolve_on_a_fresh_system(self):
        lists = package_lists()
        with tempfile.NamedTemporaryFile() as empty_status:
            # An empty dpkg status: apt must find every dependency in the archive, as on a new machine.
            for name, deb in debs.items():
                with self.subTest(package=name):
                    result = run("apt-get", "install", "--simulate", *lists, "-o",
                                 "Dir::State::status=" + empty_status.name, deb)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    installed = {line.split()[1] for line in result.stdout.splitlines() if line.startswith("Inst ")}
                    depends = run("dpkg-deb", "-f", deb, "Depends").stdout
                    wanted = {alternatives.split("|")[0].split()[0] for alternatives in depends.split(",")}
                    self.assertEqual(wanted - installed, set(), "dependencies apt would not install")
                    self.assertIn(name, installed)


def package_lists():
    """apt options naming the package lists to resolve against: none when the machine has its own lists;
    otherwise a private copy fetched from the machine's own sources into the build folder, refreshed when
    the mirror answers and kept for runs when it does not. Without any lists the test cannot judge: it fails."""
    if glob.glob(os.path.join(SYSTEM_LISTS, "*_Packages*")):
        return []
    lists, cache = os.path.join(APT_STATE, "lists"), os.path.join(APT_STATE, "cache")
    for folder in (os.path.join(lists, "partial"), os.path.join(cache, "archives", "partial")):
        os.makedirs(folder, exist_ok=True)
    # Its own lists and cache, so neither the machine's files nor its lock are touched; no translations.
    options = ["-o", "Dir::State::Lists=" + lists, "-o", "Dir::Cache=" + cache, "-o", "Acquire::Languages=none"]
    if os.geteuid() == 0:
        # apt's download user could not write into a folder of root's.
        options += ["-o", "APT::Sandbox::User=root"]
    fetched = run("apt-get", "update", "-q", *options)
    have = glob.glob(os.path.join(lists, "*_Packages*"))
    if not have:
        raise AssertionError("no package lists on this machine, and apt-get update could not fetch them into %s:\n%s"
                             % (lists, fetched.stdout + fetched.stderr))
    if fetched.returncode != 0:
        sys.stderr.write("apt-get update failed; resolving against the lists fetched before:\n" + fetched.stderr)
    return options


class InstalledFiles(unittest.TestCase):
    def setUp(self):
        self.root = trees["vimbra-invitation"]

    def test_desktop_entry_is_valid_and_names_the_packaged_executable_and_icon(self):
        path = os.path.join(self.root, DESKTOP_ENTRY)
        result = run("desktop-file-validate", path)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        entry = desktop_entry(path)
        self.assertEqual(entry["Exec"], "/usr/games/vimbra-invitation")
        self.assertTrue(os.access(os.path.join(self.root, entry["Exec"].lstrip("/")), os.X_OK))
        for size in THEME_SIZES:
            icon = os.path.join(self.root, "usr/share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, entry["Icon"]))
            self.assertEqual(png_size(icon), (size, size), icon)

    def test_metainfo_is_valid_and_launches_the_desktop_entry(self):
        (metainfo,) = glob.glob(os.path.join(self.root, "usr/share/metainfo/*.metainfo.xml"))
        result = run("appstreamcli", "validate", "--no-net", "--no-color", metainfo)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(metainfo, encoding="utf-8") as f:
            self.assertIn('<launchable type="desktop-id">%s</launchable>' % os.path.basename(DESKTOP_ENTRY), f.read())

    def test_manual_pages_format_without_warnings(self):
        pages = [page for tree in trees.values() for page in glob.glob(os.path.join(tree, "usr/share/man/man*/*.gz"))]
        expected = {"vimbra-invitation.6.gz", "vimbra-capture.1.gz"} if HAS_CAPTURE else {"vimbra-invitation.6.gz"}
        self.assertEqual({os.path.basename(page) for page in pages}, expected)
        for page in pages:
            with self.subTest(page=os.path.basename(page)):
                result = run("man", "--warnings", "-l", page, env=dict(os.environ, MANWIDTH="80"))
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, "")
                self.assertIn("EXIT STATUS", result.stdout)

    def test_copyright_carries_both_licences(self):
        with open(os.path.join(self.root, "usr/share/doc/vimbra-invitation/copyright"), encoding="utf-8") as f:
            # Paragraph breaks inside a licence text are written " ." in this format.
            copyright_file = " ".join(word for line in f for word in line.split() if line.strip() != ".")
        for licence, first_words in (("LICENSE", "Permission is hereby granted"),
                                     ("assets/font-LICENSE.txt", "Distribution of this font")):
            with open(os.path.join(SOURCE, licence), encoding="utf-8") as f:
                text = f.read()
            wording = " ".join(text[text.index(first_words):].split())
            self.assertIn(wording, copyright_file, licence)


class SourceInstall(unittest.TestCase):
    def test_any_prefix_under_destdir_gives_the_packages_layout(self):
        destdir = tempfile.mkdtemp(prefix="vimbra-install-")
        self.addCleanup(shutil.rmtree, destdir)
        result = run("cmake", "--install", BUILD, "--prefix", "/opt/vimbra", "--component", "invitation",
                     env=dict(os.environ, DESTDIR=destdir))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(os.listdir(destdir), ["opt"], "something was installed outside the prefix")
        packaged = [f.replace("usr/", "", 1) for f in files_under(trees["vimbra-invitation"])]
        self.assertEqual(files_under(os.path.join(destdir, "opt/vimbra")), sorted(packaged))
        entry = desktop_entry(os.path.join(destdir, "opt/vimbra/share/applications/vimbra-invitation.desktop"))
        self.assertEqual(entry["Exec"], "/opt/vimbra/games/vimbra-invitation")


class UnpackedIntro(unittest.TestCase):
    """The intro from the unpacked package, with nothing of the build around it."""

    def start(self):
        harness.EXE = os.path.join(trees["vimbra-invitation"], "usr/games/vimbra-invitation")
        desktop = harness.Desktop().__enter__()
        self.addCleanup(desktop.__exit__)
        intro = harness.IntroRun(desktop)
        self.addCleanup(intro.close)
        return desktop, intro

    def test_exit_at_the_prompt_gives_status_0(self):
        _, intro = self.start()
        intro.answer_prompt("Exit")
        self.assertEqual(intro.wait(10), 0, intro.stderr())

    def test_window_class_is_the_desktop_entrys_startup_class(self):
        desktop, intro = self.start()
        intro.answer_prompt("Window")
        window = intro.intro_window()  # fails with the program's and the desktop's state when none comes
        xprop = run("xprop", "-id", window, "WM_CLASS", env=desktop.env, check=True).stdout
        # WM_CLASS(STRING) = "instance", "class"
        instance, wm_class = [part.strip().strip('"') for part in xprop.split("=", 1)[1].split(",")]
        self.assertEqual(instance, "vimbra-invitation")
        entry = desktop_entry(os.path.join(trees["vimbra-invitation"], DESKTOP_ENTRY))
        self.assertEqual(wm_class, entry["StartupWMClass"])
        intro.key("Escape")
        self.assertEqual(intro.wait(10), 0, intro.stderr())


if __name__ == "__main__":
    unittest.main()
