#!/usr/bin/env python3
"""Packs the Windows release: dist/vimbra-invitation-<version>-win64.zip with the executable, the readme,
our licence and the licences of the font and the libraries. The same inputs give the same bytes: entries
in a fixed order, with fixed times (SOURCE_DATE_EPOCH, else the last commit's) and permissions."""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the clone
from release_zip import ROOT, event_url, licence_files, project_version, read, source_date_epoch, write_zip  # noqa: E402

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
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("exe", help="the built vimbra-invitation.exe")
    parser.add_argument("--deps", required=True, help="the Windows dependency prefix (scripts/windows-deps.sh)")
    parser.add_argument("--build-dir", help="the Windows build folder, for its event page setting")
    parser.add_argument("--event-url", help="the event page address (default: the build folder's, else the project's)")
    parser.add_argument("--version", help="default: the CMake project version")
    parser.add_argument("--output-dir", default=os.path.join(ROOT, "dist"))
    args = parser.parse_args()

    version = args.version or project_version()
    url = event_url(args.event_url, args.build_dir)
    top = "vimbra-invitation-" + version
    os.makedirs(args.output_dir, exist_ok=True)
    path = os.path.join(args.output_dir, top + "-win64.zip")
    write_zip(path, top, contents(args.exe, args.deps, version, url), source_date_epoch())
    print(path)


if __name__ == "__main__":
    main()
