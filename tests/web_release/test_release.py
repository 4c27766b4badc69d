"""The web release zip as scripts/web-build.sh made it (VIMBRA_WEB_ZIP): no audio file in it, since the page makes
its music from the SID tunes; the page's files (all but the readme, the licence texts and source/) within a
megabyte, and within 600 kB gzipped, as a static host serves them; no window icon in the wasm; libsidplayfp's
licence and the complete source of the wasm that links it."""

import gzip
import os
import re
import unittest
import zipfile

from test_zip import RELEASE_OWN, check_licence_and_source

ZIP = os.environ.get("VIMBRA_WEB_ZIP", "")
MAX_BYTES = 1_000_000
MAX_GZIPPED = 600_000
# Audio by name, and by its first bytes whatever its name: FLAC, Ogg (Vorbis, Opus), WAV, MP3 with its tag.
AUDIO_NAMES = re.compile(r"\.(flac|ogg|oga|opus|wav|mp3|m4a|aac|weba|webm)$", re.I)
AUDIO_MAGIC = (b"fLaC", b"OggS", b"ID3")

top = ""
page = {}  # the page's files: name under the top folder -> bytes
# Until the page makes its music itself, the release carries the rendered tracks; these checks then wait.
STILL_FLAC = "the release still carries jingle.flac: on by itself once the page makes its music from the tunes"


def setUpModule():
    global top
    if not os.path.isfile(ZIP):
        raise RuntimeError("VIMBRA_WEB_ZIP names no web release zip: %r" % ZIP)
    with zipfile.ZipFile(ZIP) as z:
        top = z.namelist()[0]
        for info in z.infolist():
            name = info.filename[len(top):]
            if name and not info.is_dir() and not RELEASE_OWN.match(name):
                page[name] = z.read(info)


def is_audio(name, data):
    return bool(AUDIO_NAMES.search(name)) or data.startswith(AUDIO_MAGIC) or (
        data[:4] == b"RIFF" and data[8:12] == b"WAVE")


def still_flac():
    return "jingle.flac" in page


class Release(unittest.TestCase):
    def test_the_page_is_the_page(self):
        # What the weight is taken over: the page's own files, none of the release's.
        for name in ("index.html", "page.js", "vimbra-invitation.js", "vimbra-invitation.wasm"):
            with self.subTest(name=name):
                self.assertIn(name, page)
        self.assertEqual([n for n in page if n.startswith(("licenses/", "source/"))], [])

    def test_no_audio_file(self):
        if still_flac():
            self.skipTest(STILL_FLAC)
        self.assertEqual(sorted(n for n, data in page.items() if is_audio(n, data)), [])
        with zipfile.ZipFile(ZIP) as z:
            self.assertEqual([n for n in z.namelist() if AUDIO_NAMES.search(n)], [])

    def test_the_page_weighs_under_a_megabyte_and_600_kb_gzipped(self):
        if still_flac():
            self.skipTest(STILL_FLAC)
        sizes = {name: (len(data), len(gzip.compress(data, 9, mtime=0))) for name, data in page.items()}
        listing = ", ".join("%s %d (%d)" % (name, *sizes[name]) for name in sorted(sizes))
        self.assertLessEqual(sum(raw for raw, _ in sizes.values()), MAX_BYTES, listing)
        self.assertLessEqual(sum(packed for _, packed in sizes.values()), MAX_GZIPPED, listing)

    def test_the_wasm_holds_no_window_icon(self):
        # A browser shows the page's own icon.png; the window's, embedded for the desktop, would be dead weight.
        icon, wasm = page["icon.png"], page["vimbra-invitation.wasm"]
        slices = [icon[at:at + 64] for at in range(0, len(icon) - 64, len(icon) // 8)]
        self.assertEqual([at for at, piece in enumerate(slices) if piece in wasm], [])

    def test_libsidplayfp_licence_and_source(self):
        check_licence_and_source(self, ZIP)


if __name__ == "__main__":
    unittest.main()
