"""What the release zips share: the project's settings, the commit's time, and writing entries in a fixed
order with fixed times and permissions, so that the same inputs give the same bytes."""

import argparse
import os
import re
import subprocess
import sys
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def fail(message):
    sys.exit(os.path.splitext(os.path.basename(sys.argv[0]))[0] + ": " + message)


def project_setting(pattern, what):
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(pattern, f.read())
    if not found:
        fail("cannot read the " + what + " from CMakeLists.txt")
    return found.group(1)


def project_version():
    return project_setting(r"project\(\s*vimbra_invitation\s+VERSION\s+([0-9.]+)", "version")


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


def event_url(given, build_dir):
    """The address given, else the build folder's, else the project's default."""
    url = given or (build_dir and cached_setting(build_dir, "VIMBRA_EVENT_URL"))
    return url or project_setting(r'set\(VIMBRA_EVENT_URL\s+"([^"]+)"', "event page address")


def source_date_epoch():
    value = os.environ.get("SOURCE_DATE_EPOCH")
    if not value:
        made = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%ct"], capture_output=True, text=True)
        value = made.stdout.strip()
        if made.returncode != 0 or not value:
            fail("set SOURCE_DATE_EPOCH: no git history to take the time from")
    # Zip times are in two-second steps from 1980 on.
    return max(int(value), 315532800)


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


def licence_files(deps, libraries, convert=lambda data: data):
    """(name in the zip, bytes) of each library's licence texts from the dependency prefix
    (share/licenses/<name>), the libraries in the order given, each folder's files in name order."""
    entries = []
    for library in libraries:
        folder = os.path.join(deps, "share", "licenses", library)
        if not os.path.isdir(folder):
            fail("no licences of {} in {}".format(library, folder))
        for name in sorted(os.listdir(folder)):
            entries.append(("licenses/{}/{}".format(library, text_name(name)), convert(read(os.path.join(folder, name)))))
    return entries


def entry(name, epoch, mode):
    info = zipfile.ZipInfo(name, time.gmtime(epoch)[:6])
    info.create_system = 3  # Unix, so that the permissions below are read
    info.external_attr = mode << 16
    if name.endswith("/"):
        info.external_attr |= 0x10  # MS-DOS directory flag
    return info


def write_zip(path, top, files, epoch):
    """files: (name under the top folder, bytes, executable?) in the zip's order; each folder's entry comes
    just before its first file."""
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


def release_arguments(description, built, built_help, platform, deps_script, options=()):
    """The command line of a release script: what was built, then the dependency prefix, the build folder, the event
    address, the version, where the zip goes and the script's own options ((flag, help) each, a string);
    returns (arguments, version, event address)."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument(built, help=built_help)
    for flag, text in options:
        parser.add_argument(flag, help=text)
    parser.add_argument("--deps", required=True, help="the {} dependency prefix (scripts/{})".format(platform, deps_script))
    parser.add_argument("--build-dir", help="the {} build folder, for its event page setting".format(platform))
    parser.add_argument("--event-url", help="the event page address (default: the build folder's, else the project's)")
    parser.add_argument("--version", help="default: the CMake project version")
    parser.add_argument("--output-dir", default=os.path.join(ROOT, "dist"))
    args = parser.parse_args()
    return args, args.version or project_version(), event_url(args.event_url, args.build_dir)


def write_release(output_dir, zip_name, top, files):
    """Writes the zip into output_dir, dated by the last commit, and prints its path."""
    os.makedirs(output_dir, exist_ok=True)
    path = os.path.join(output_dir, zip_name)
    write_zip(path, top, files, source_date_epoch())
    print(path)
