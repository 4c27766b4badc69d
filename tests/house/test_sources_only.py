"""Git holds sources only: no executable, no archive, and no file over 1 MB outside the media and the docs, and
the check catches each of them."""
import os
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")
LIMIT = 1 << 20
# Where large files belong: the generated media and the pictures of the docs.
LARGE_ALLOWED = ("assets/", "docs/")
# How build output begins: executables, then archives and packages.
MAGIC = [
    (b"\x7fELF", "an ELF executable"),
    (b"\xcf\xfa\xed\xfe", "a Mach-O executable"),
    (b"\0asm", "a WebAssembly module"),
    (b"PK\x03\x04", "a zip archive"),
    (b"PK\x05\x06", "a zip archive"),
    (b"\x1f\x8b", "a gzip archive"),
    (b"\xfd7zXZ\0", "an xz archive"),
    (b"BZh", "a bzip2 archive"),
    (b"(\xb5/\xfd", "a zstd archive"),
    (b"7z\xbc\xaf\x27\x1c", "a 7z archive"),
    (b"!<arch>\n", "an ar archive or .deb"),
]


def tracked(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True, check=True).stdout
    return [name for name in out.decode().split("\0") if name]


def build_output(root):
    """What of root's tracked files is no source, as 'path: why'."""
    found = []
    for name in tracked(root):
        path = os.path.join(root, name)
        if not os.path.isfile(path):  # removed from the work tree, not yet from the index
            continue
        with open(path, "rb") as f:
            head = f.read(512)
        kinds = [kind for magic, kind in MAGIC if head.startswith(magic)]
        if head.startswith(b"MZ") and len(head) >= 64:
            pe = int.from_bytes(head[60:64], "little")  # where DOS's stub says the PE header is
            if head[pe:pe + 4] == b"PE\0\0":
                kinds.append("a Windows executable")
        if head[257:262] == b"ustar":
            kinds.append("a tar archive")
        if kinds:
            found.append("%s: %s" % (name, kinds[0]))
        elif os.path.getsize(path) > LIMIT and not name.startswith(LARGE_ALLOWED):
            found.append("%s: %d bytes" % (name, os.path.getsize(path)))
    return found


class SourcesOnly(unittest.TestCase):
    def test_the_tree_holds_no_build_output(self):
        if not os.path.isdir(os.path.join(SOURCE, ".git")) and not os.path.isfile(os.path.join(SOURCE, ".git")):
            self.skipTest("not a git checkout: %r" % SOURCE)
        self.assertEqual(build_output(SOURCE), [])

    def test_executables_archives_and_large_files_are_found(self):
        cases = [
            # (path, bytes, refused)
            ("tests/windows/copy/vimbra-invitation.exe", b"MZ" + bytes(58) + b"\x40\0\0\0PE\0\0", True),
            ("build/src/vimbra-invitation", b"\x7fELF\x02\x01\x01" + bytes(57), True),
            ("dist/page/vimbra-invitation.wasm", b"\0asm\x01\0\0\0", True),
            ("tests/windows/first/vimbra-invitation-1.0-win64.zip", b"PK\x03\x04" + bytes(26), True),
            ("assets/media.tar.gz", b"\x1f\x8b\x08\0" + bytes(16), True),
            ("dist/vimbra-invitation_1.0_amd64.deb", b"!<arch>\ndebian-binary   ", True),
            ("old/capture.tar", bytes(257) + b"ustar\x0000" + bytes(242), True),
            ("tests/capture/show.mkv", bytes(LIMIT + 1), True),
            ("assets/soundtrack.flac", b"fLaC" + bytes(LIMIT), False),
            ("docs/stills.png", b"\x89PNG" + bytes(LIMIT), False),
            ("tests/e2e/big-but-allowed.txt", bytes(LIMIT), False),
            ("run.sh", b"#!/bin/sh\nexec true\n", False),
            ("tests/MZ.txt", b"MZ, a text that begins as an executable does" + bytes(40), False),
        ]
        with tempfile.TemporaryDirectory(prefix="vimbra-house-") as root:
            subprocess.run(["git", "init", "-q", root], check=True)
            for name, data, _ in cases:
                os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
                with open(os.path.join(root, name), "wb") as f:
                    f.write(data)
            subprocess.run(["git", "-C", root, "add", "-f", "."], check=True)
            refused = {line.split(":")[0] for line in build_output(root)}
        for name, _, expected in cases:
            with self.subTest(name):
                self.assertEqual(name in refused, expected)


if __name__ == "__main__":
    unittest.main()
