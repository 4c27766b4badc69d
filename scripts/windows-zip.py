#!/usr/bin/env python3
"""Packs the Windows release: dist/vimbra-invitation-<version>-win64.zip with the executable, the readme,
our licence and the licences of the font and the libraries. The same inputs give the same bytes: entries
in a fixed order, with fixed times (SOURCE_DATE_EPOCH, else the last commit's) and permissions."""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the clone
from release_zip import ROOT, licence_files, read, release_arguments, write_release  # noqa: E402

# The libraries' licence folders in the dependency prefix (share/licenses/<name>), in the zip's order.
LIBRARIES = ("SFML", "FreeType", "SDL2", "libFLAC")


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def readme(version, url):
    with open(os.path.join(ROOT, "packaging", "windows", "readme.txt.in"), encoding="ascii") as f:
        text = f.read()
    text = text.replace("@VERSION@", version).replace("@EVENT_URL@", url)
    return crlf(text.encode("ascii"))


def contents(exe, deps, version, url):
    """The release's files in their order: (name under the top folder, bytes, executable?)."""
    files = [
        ("vimbra-invitation.exe", read(exe), True),
        ("readme.txt", readme(version, url), False),
        ("LICENSE.txt", crlf(read(os.path.join(ROOT, "LICENSE"))), False),
        ("licenses/font/LICENSE.txt", crlf(read(os.path.join(ROOT, "assets", "font-LICENSE.txt"))), False),
    ]
    files += [(name, data, False) for name, data in licence_files(deps, LIBRARIES, crlf)]
    return files


def main():
    args, version, url = release_arguments(__doc__.splitlines()[0], "exe", "the built vimbra-invitation.exe", "Windows",
                                           "windows-deps.sh")
    top = "vimbra-invitation-" + version
    write_release(args.output_dir, top + "-win64.zip", top, contents(args.exe, args.deps, version, url))


if __name__ == "__main__":
    main()
