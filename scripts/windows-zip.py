#!/usr/bin/env python3
"""Packs the Windows release: dist/vimbra-invitation-<version>-win64.zip with the executable, the readme,
our licence and the licences of the font and the libraries. The same inputs give the same bytes: entries
in a fixed order, with fixed times (SOURCE_DATE_EPOCH, else the last commit's) and permissions."""

import argparse
import os
import re
import subprocess
import sys
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The libraries' licence folders in the dependency prefix (share/licenses/<name>), in the zip's order.
LIBRARIES = ("SFML", "FreeType", "SDL2", "libFLAC")


def fail(message):
    sys.exit("windows-zip: " + message)


def project_setting(pattern, what):
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(pattern, f.read())
    if not found:
        fail("cannot read the " + what + " from CMakeLists.txt")
    return found.group(1)


def cached_setting(build_dir, name):
    """A setting from a build folder's CMakeCache.txt, or None."""
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition("=")
                if key.split(":")[0] == name:
                    return value
    except FileNotFoundError:
        fail("no CMakeCache.txt in " + build_dir)
    return None


def source_date_epoch():
    value = os.environ.get("SOURCE_DATE_EPOCH")
    if not value:
        made = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%ct"], capture_output=True, text=True)
        value = made.stdout.strip()
        if made.returncode != 0 or not value:
            fail("set SOURCE_DATE_EPOCH: no git history to take the time from")
    # Zip times are in two-second steps from 1980 on.
    return max(int(value), 315532800)


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def readme(version, event_url):
    with open(os.path.join(ROOT, "packaging", "windows", "readme.txt.in"), encoding="ascii") as f:
        text = f.read()
    text = text.replace("@VERSION@", version).replace("@EVENT_URL@", event_url)
    return crlf(text.encode("ascii"))


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as error:
        fail("cannot read {}: {}".format(path, error.strerror))


def text_name(name):
    """Ends in .txt, so that a double click on Windows opens it: license.md -> license.txt."""
    if name.endswith(".md"):
        name = name[:-3]
    return name if name.lower().endswith(".txt") else name + ".txt"


def licence_files(deps):
    """(name in the zip, bytes) of each library's licence texts, the folder's files in name order."""
    entries = []
    for library in LIBRARIES:
        folder = os.path.join(deps, "share", "licenses", library)
        if not os.path.isdir(folder):
            fail("no licences of {} in {} (made by scripts/windows-deps.sh)".format(library, folder))
        for name in sorted(os.listdir(folder)):
            entries.append(("licenses/{}/{}".format(library, text_name(name)), crlf(read(os.path.join(folder, name)))))
    return entries


def contents(exe, deps, version, event_url):
    """The release's files in their order: (name under the top folder, bytes, executable?)."""
    files = [
        ("vimbra-invitation.exe", read(exe), True),
        ("readme.txt", readme(version, event_url), False),
        ("LICENSE.txt", crlf(read(os.path.join(ROOT, "LICENSE"))), False),
        ("licenses/font/LICENSE.txt", crlf(read(os.path.join(ROOT, "assets", "font-LICENSE.txt"))), False),
    ]
    files += [(name, data, False) for name, data in licence_files(deps)]
    return files


def entry(name, epoch, mode):
    info = zipfile.ZipInfo(name, time.gmtime(epoch)[:6])
    info.create_system = 3  # Unix, so that the permissions below are read
    info.external_attr = mode << 16
    if name.endswith("/"):
        info.external_attr |= 0x10  # MS-DOS directory flag
    return info


def write_zip(path, top, files, epoch):
    folders = []
    for name, _, _ in files:
        parts = name.split("/")[:-1]
        for i in range(len(parts)):
            folder = "/".join(parts[: i + 1]) + "/"
            if folder not in folders:
                folders.append(folder)
    temporary = path + ".part"
    with zipfile.ZipFile(temporary, "w") as z:
        z.writestr(entry(top + "/", epoch, 0o40755), b"")
        written = set()
        for name, data, executable in files:
            for folder in folders:
                if name.startswith(folder) and folder not in written:
                    z.writestr(entry(top + "/" + folder, epoch, 0o40755), b"")
                    written.add(folder)
            info = entry(top + "/" + name, epoch, 0o100755 if executable else 0o100644)
            z.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("exe", help="the built vimbra-invitation.exe")
    parser.add_argument("--deps", required=True, help="the Windows dependency prefix (scripts/windows-deps.sh)")
    parser.add_argument("--build-dir", help="the Windows build folder, for its event page setting")
    parser.add_argument("--event-url", help="the event page address (default: the build folder's, else the project's)")
    parser.add_argument("--version", help="default: the CMake project version")
    parser.add_argument("--output-dir", default=os.path.join(ROOT, "dist"))
    args = parser.parse_args()

    version = args.version or project_setting(r"project\(\s*vimbra_invitation\s+VERSION\s+([0-9.]+)", "version")
    event_url = args.event_url or (args.build_dir and cached_setting(args.build_dir, "VIMBRA_EVENT_URL"))
    if not event_url:
        event_url = project_setting(r'set\(VIMBRA_EVENT_URL\s+"([^"]+)"', "event page address")

    top = "vimbra-invitation-" + version
    os.makedirs(args.output_dir, exist_ok=True)
    path = os.path.join(args.output_dir, top + "-win64.zip")
    write_zip(path, top, contents(args.exe, args.deps, version, event_url), source_date_epoch())
    print(path)


if __name__ == "__main__":
    main()
