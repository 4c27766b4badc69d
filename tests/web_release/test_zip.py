"""The web release zip: one page folder packs into the same bytes whatever its folder, its files' times and
modes and the umask; the listing in its order, with fixed times and permissions; the page's files as they
are; the readme for whoever publishes it; the share card of the page's own index.html, its addresses absolute
when the page's address is given; libsidplayfp's licence and the complete source of the GPL-2+ wasm that links it
(ours, libsidplayfp's source package, the build scripts) in source/; a page that lacks its index, would overwrite
the release's own files or names a card it does not hold is refused."""

import calendar
import hashlib
import html.parser
import io
import os
import re
import struct
import tarfile
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")
VERSION = os.environ.get("VIMBRA_VERSION", "")
ZIPPER = os.path.join(SOURCE, "scripts", "web-zip.py")

EPOCH = 1628946000  # any fixed moment will do; an even second, as zip times are
EVENT_URL = "https://party.example/vimbra"
TOP = "vimbra-invitation-" + VERSION + "-web/"

# A page of the shape the build leaves, with a subfolder, as the file list is the page's own business.
PAGE = {
    "index.html": b"<!doctype html>\n<title>VIMBRA 2021 INVITATION</title>\n<script src=page.js></script>\n",
    "vimbra-invitation.js": b"var Module = {};\n",
    "vimbra-invitation.wasm": b"\0asm\1\0\0\0" + bytes(range(256)) * 4,
    "page.js": b"// starts the show on a click\n",
    "page.css": b"body { background: #000; }\n",
    "icon.png": b"\x89PNG\r\n\x1a\n" + bytes(64),
    "media/extra.bin": bytes(100),
}

# The release as a publisher unpacks it, in the zip's order.
LISTING = [
    "",
    "icon.png",
    "index.html",
    "media/",
    "media/extra.bin",
    "page.css",
    "page.js",
    "vimbra-invitation.js",
    "vimbra-invitation.wasm",
    "readme.txt",
    "LICENSE.txt",
    "licenses/",
    "licenses/font/",
    "licenses/font/LICENSE.txt",
    "licenses/FreeType/",
    "licenses/FreeType/FTL.TXT",
    "licenses/FreeType/LICENSE.TXT",
    "licenses/FreeType/debian-copyright.txt",
    "licenses/libsidplayfp/",
    "licenses/libsidplayfp/COPYING.txt",
    "licenses/libsidplayfp/debian-copyright.txt",
    "licenses/emscripten/",
    "licenses/emscripten/debian-copyright.txt",
    "licenses/emscripten/musl-COPYRIGHT.txt",
    "source/",
    "source/vimbra-invitation-" + VERSION + ".tar",
    "source/libsidplayfp/",
]  # then libsidplayfp's source package, as the web libraries' prefix keeps it
# Where the release's own files are: everything else is the page.
RELEASE_OWN = re.compile(r"(readme\.txt|LICENSE\.txt|licenses/.*|source/.*)$")
# What the web build is made from, which its source must hold.
BUILD_SCRIPTS = ("Makefile", "CMakeLists.txt", "cmake/Web.cmake", "scripts/web-build.sh", "scripts/web-deps.sh",
                 "scripts/deps-lib.sh", "scripts/web-zip.py", "scripts/release_zip.py", "src/CMakeLists.txt",
                 "src/synth/CMakeLists.txt", "src/synth/Synth.cpp", "assets/jingle.sid", "assets/soundtrack.sid")

work = None
deps = ""
zips = {}  # "first" / "second" -> path


def make_page(folder, files, mode, mtime):
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, mode)
        os.utime(path, (mtime, mtime))


def pack(page, out, umask=0o022, options=()):
    return subprocess.run(
        ["python3", ZIPPER, page, "--deps", deps, "--event-url", EVENT_URL, "--output-dir", out, *options],
        capture_output=True, text=True, env=dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH)),
        preexec_fn=lambda: os.umask(umask))


def packed(page, out, umask, options=()):
    made = pack(page, out, umask, options)
    if made.returncode != 0:
        raise RuntimeError("web-zip.py failed:\n" + made.stderr)
    return made.stdout.strip().splitlines()[-1]


def setUpModule():
    global work, deps
    made = subprocess.run([os.path.join(SOURCE, "scripts", "web-deps.sh")], capture_output=True, text=True)
    if made.returncode != 0:
        raise RuntimeError("web-deps.sh failed:\n" + made.stderr)
    deps = made.stdout.strip().splitlines()[-1]
    work = tempfile.mkdtemp(prefix="web-zip-test-")
    # The same files from folders of other names, with other times and modes, under other umasks.
    first, second = os.path.join(work, "page"), os.path.join(work, "elsewhere", "build-web", "web")
    make_page(first, PAGE, 0o644, time.time())
    make_page(second, PAGE, 0o600, time.time() + 86400)
    zips["first"] = packed(first, os.path.join(work, "first"), 0o022)
    zips["second"] = packed(second, os.path.join(work, "second"), 0o077)


def tearDownModule():
    shutil.rmtree(work, ignore_errors=True)


class ReleaseZip(unittest.TestCase):
    def test_the_same_page_gives_the_same_bytes(self):
        self.assertEqual(os.path.basename(zips["first"]), "vimbra-invitation-" + VERSION + "-web.zip")
        with open(zips["first"], "rb") as a, open(zips["second"], "rb") as b:
            self.assertTrue(a.read() == b.read(), "two packings of one page differ")

    def test_listing_order_times_and_permissions(self):
        with zipfile.ZipFile(zips["first"]) as z:
            infos = z.infolist()
            package = ["source/libsidplayfp/" + name for name, _ in kept_package("libsidplayfp")]
            self.assertEqual([i.filename for i in infos], [TOP + name for name in LISTING + package])
            stamp = time.gmtime(EPOCH)[:6]
            for info in infos:
                with self.subTest(entry=info.filename):
                    self.assertEqual(info.date_time, stamp)
                    self.assertEqual(info.external_attr >> 16, 0o40755 if info.is_dir() else 0o100644)
                    if not info.is_dir() and not info.filename.startswith(TOP + "media/"):
                        self.assertGreater(info.file_size, 0)
            for name, data in PAGE.items():
                with self.subTest(page_file=name):
                    self.assertTrue(z.read(TOP + name) == data, "the page's file was altered")
            with open("/usr/share/doc/emscripten/copyright", "rb") as f:
                self.assertEqual(z.read(TOP + "licenses/emscripten/debian-copyright.txt"), f.read())

    def test_readme_tells_how_to_publish(self):
        with zipfile.ZipFile(zips["first"]) as z:
            readme = z.read(TOP + "readme.txt").decode("ascii")
        self.assertNotIn("@", readme.replace(EVENT_URL, ""), "a placeholder left in the readme")
        for expected in (EVENT_URL, "vimbra-invitation " + VERSION, "2021-08-14 15:00 CEST", "application/wasm",
                         "http://", "file://", "scripts/serve-web.sh dist/vimbra-invitation-" + VERSION + "-web.zip",
                         "http://127.0.0.1:PORT/", "\"Which?\"", "Fullscreen", "Escape", "licenses/emscripten/",
                         "card.png", "-DVIMBRA_WEB_URL=https://"):
            with self.subTest(expected=expected):
                self.assertIn(expected, readme)
        self.assertEqual(readme.count(EVENT_URL), 2, "the address in the header and at the end")


def source(*path):
    with open(os.path.join(SOURCE, *path), "rb") as f:
        return f.read()


class Meta(html.parser.HTMLParser):
    """An HTML page's <meta> tags: name or property -> content, each named once."""

    def __init__(self, text):
        super().__init__()
        self.tags, self.repeated = {}, []
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        name = attrs.get("property") or attrs.get("name")
        if tag == "meta" and name:
            if name in self.tags:
                self.repeated.append(name)
            self.tags[name] = attrs.get("content")


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", data[16:24])


PAGE_URL = "https://party.example/vimbra/2021/"


class ShareCard(unittest.TestCase):
    """The page's own index.html and card, packed for a known address and for none."""

    @classmethod
    def setUpClass(cls):
        cls.page = os.path.join(work, "card-page")
        make_page(cls.page, dict(PAGE, **{"index.html": source("src", "web", "page", "index.html"),
                                         "card.png": source("docs", "card.png")}), 0o644, EPOCH)
        cls.zips = {url: packed(cls.page, os.path.join(work, "card-" + str(bool(url))), 0o022,
                                ["--page-url", url] if url else []) for url in (PAGE_URL, "")}

    def test_the_card_names_a_picture_of_the_zip_of_the_size_it_states(self):
        for url, expected_url in ((PAGE_URL, PAGE_URL), ("", None)):
            with self.subTest(page_url=url), zipfile.ZipFile(self.zips[url]) as z:
                meta = Meta(z.read(TOP + "index.html").decode("utf-8"))
                tags = meta.tags
                self.assertEqual(meta.repeated, [])
                for name in ("description", "og:title", "og:description", "og:image:alt", "twitter:title",
                             "twitter:description", "twitter:image:alt"):
                    self.assertTrue(tags.get(name, "").strip(), "no " + name)
                self.assertLessEqual(len(tags["description"]), 160, "search results cut it")
                self.assertEqual((tags["og:type"], tags["twitter:card"]), ("website", "summary_large_image"))
                self.assertEqual(tags.get("og:url"), expected_url)
                self.assertEqual(tags["twitter:image"], tags["og:image"])
                image = tags["og:image"]
                if url:
                    self.assertTrue(image.startswith(url), image)
                    image = image[len(url):]
                self.assertNotIn(":", image, "a relative name expected")
                size = png_size(z.read(TOP + image))
                self.assertEqual(size, (int(tags["og:image:width"]), int(tags["og:image:height"])))
                # Chat apps show a large card from 600 pixels wide, at about 1.91:1.
                self.assertGreaterEqual(size[0], 1200)
                self.assertAlmostEqual(size[0] / size[1], 1.91, delta=0.02)

    def test_only_the_card_addresses_change(self):
        with zipfile.ZipFile(self.zips[PAGE_URL]) as z:
            packed_page = z.read(TOP + "index.html").decode("utf-8")
        given = source("src", "web", "page", "index.html").decode("utf-8")
        changed = [(a, b) for a, b in zip(given.splitlines(), packed_page.splitlines()) if a != b]
        self.assertEqual(len(given.splitlines()), len(packed_page.splitlines()))
        self.assertEqual(sorted(b.split('"')[1] for _, b in changed), ["og:image", "og:url", "twitter:image"])


def kept_package(library):
    """(name, bytes) of a library's source package as the web libraries' prefix keeps it, in name order."""
    folder = os.path.join(deps, "share", "sources", library)
    package = []
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            package.append((name, f.read()))
    return package


def check_licence_and_source(test, path, tree=None):
    """libsidplayfp's GPL-2 text and Debian's copyright file for it; in source/, its Debian source package whole
    (every file its .dsc lists, with the .dsc's SHA-256) and a tar of our source with the build scripts, fixed in
    time and owner, with no rendered music; with a tree given, every tracked file of it but the tracks as it is."""
    with zipfile.ZipFile(path) as z:
        top = z.namelist()[0]
        names = z.namelist()
        copying = z.read(top + "licenses/libsidplayfp/COPYING.txt").decode("ascii")
        test.assertIn("GNU GENERAL PUBLIC LICENSE", copying)
        test.assertIn("Version 2, June 1991", copying)
        test.assertIn("libsidplayfp", z.read(top + "licenses/libsidplayfp/debian-copyright.txt").decode("utf-8"))

        package = {n[len(top + "source/libsidplayfp/"):]: n for n in names
                   if n.startswith(top + "source/libsidplayfp/") and not n.endswith("/")}
        dscs = [n for n in package if n.endswith(".dsc")]
        test.assertEqual(len(dscs), 1, sorted(package))
        dsc = z.read(package[dscs[0]]).decode("utf-8")
        listed = dict((name, digest) for digest, _, name in
                      re.findall(r"^ ([0-9a-f]{64}) (\d+) (\S+)$", dsc.split("Checksums-Sha256:")[1], re.M))
        test.assertTrue(any(".orig.tar." in n for n in listed), dsc)
        test.assertEqual(sorted(package), sorted(list(listed) + dscs))
        for name, digest in listed.items():
            with test.subTest(source_file=name):
                test.assertEqual(hashlib.sha256(z.read(package[name])).hexdigest(), digest)

        ours = [n for n in names if re.fullmatch(re.escape(top) + r"source/vimbra-invitation-[0-9.]+\.tar", n)]
        test.assertEqual(len(ours), 1, "no one tar of our source")
        tar_bytes = z.read(ours[0])
        stamp = calendar.timegm(z.getinfo(ours[0]).date_time)
    with tarfile.open(fileobj=io.BytesIO(tar_bytes)) as tar:
        members = tar.getmembers()
        prefix = members[0].name.split("/")[0] + "/"
        files = {m.name[len(prefix):]: m for m in members}
        for name in BUILD_SCRIPTS:
            with test.subTest(in_source=name):
                test.assertIn(name, files)
        test.assertEqual([n for n in files if n.endswith(".flac")], [], "rendered music in the source")
        test.assertEqual([m.name for m in members], sorted(m.name for m in members))
        for member in members:
            test.assertEqual((member.uid, member.gid, member.uname, member.gname), (0, 0, "", ""))
            # The zip's times are in two-second steps, the tar's to the second: both the commit's.
            test.assertIn(member.mtime - stamp, (0, 1))
        test.assertEqual(files["scripts/web-build.sh"].mode, 0o755)
        if tree:
            listed = subprocess.run(["git", "-C", tree, "ls-files"], capture_output=True, text=True, check=True)
            tracked = listed.stdout.splitlines()
            expected = sorted(n for n in tracked if not (n.startswith("assets/") and n.endswith(".flac"))
                              and os.path.lexists(os.path.join(tree, n)))
            test.assertEqual(sorted(files), expected)
            for name in expected:
                with open(os.path.join(tree, name), "rb") as f:
                    test.assertTrue(tar.extractfile(files[name]).read() == f.read(), name + " differs in the source")


class LicenceAndSource(unittest.TestCase):
    def test_the_gpl_wasm_comes_with_its_licence_and_source(self):
        check_licence_and_source(self, zips["first"], tree=SOURCE)

    def test_the_kept_source_package_is_what_the_zip_carries(self):
        with zipfile.ZipFile(zips["first"]) as z:
            for name, data in kept_package("libsidplayfp"):
                with self.subTest(name=name):
                    self.assertTrue(z.read(TOP + "source/libsidplayfp/" + name) == data)

    def test_the_readme_says_the_gpl_covers_the_web_build_and_where_the_source_is(self):
        with zipfile.ZipFile(zips["first"]) as z:
            readme = " ".join(z.read(TOP + "readme.txt").decode("ascii").split())
        for expected in ("GNU General Public License, version 2 or later", "licenses/libsidplayfp/COPYING.txt",
                         "this web build as a whole is distributed under the terms of that licence",
                         "source/", "vimbra-invitation-" + VERSION + ".tar", "libsidplayfp's Debian source package",
                         "LICENSE.txt, licenses/ and source/"):
            with self.subTest(expected=expected):
                self.assertIn(expected, readme)


class Refusals(unittest.TestCase):
    CARD = b'<meta property="og:image" content="card.png">\n'
    CASES = [
        # page files beside index.html, options, what the message must say
        ({"index.html": None}, [], "no index.html"),
        ({"readme.txt": b"ours\n"}, [], "readme.txt"),
        ({"licenses/font/LICENSE.txt": b"another\n"}, [], "licenses/font/LICENSE.txt"),
        ({"LICENSE.txt/x": b"a folder of that name\n"}, [], "LICENSE.txt"),
        ({"index.html": PAGE["index.html"] + CARD}, [], "card.png"),
        ({"index.html": PAGE["index.html"] + CARD + b'<meta property="og:image:width" content="1200">\n'
          b'<meta property="og:image:height" content="630">\n', "card.png": b"\x89PNG\r\n\x1a\n"
          + struct.pack(">I4sII", 13, b"IHDR", 1200, 600)}, [], "1200x600"),
        ({}, ["--page-url", "https://party.example/vimbra"], "ending in /"),
        ({}, ["--page-url", "party.example/vimbra/"], "http"),
        ({}, ["--page-url", 'https://party.example/"x"/'], "quotes"),
        ({"source/notes.txt": b"the page's own\n"}, [], "source/notes.txt"),
    ]

    def test_a_page_that_cannot_be_packed(self):
        for change, options, message in self.CASES:
            with self.subTest(change=change, options=options), tempfile.TemporaryDirectory() as folder:
                files = dict(PAGE, **change)
                make_page(folder, {k: v for k, v in files.items() if v is not None}, 0o644, time.time())
                out = os.path.join(folder, "out")
                made = pack(folder, out, options=options)
                self.assertEqual(made.returncode, 1)
                self.assertEqual(made.stdout, "")
                self.assertIn(message, made.stderr)
                self.assertFalse(os.path.exists(out) and os.listdir(out), "a zip was left")


if __name__ == "__main__":
    unittest.main()
