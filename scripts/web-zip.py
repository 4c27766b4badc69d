#!/usr/bin/env python3
"""Packs the web release: dist/vimbra-invitation-<version>-web.zip with the page's files, a readme for whoever
publishes it, our licence and the licences of the font, the libraries and emscripten's runtime, and in source/
the complete source of the page's GPL-2+ wasm, which the page never loads. The same inputs give the same bytes:
entries in a fixed order, with fixed times (SOURCE_DATE_EPOCH, else the last commit's) and permissions."""

import io
import os
import re
import struct
import subprocess
import sys
import tarfile
import urllib.parse

sys.dont_write_bytecode = True  # no __pycache__ in the clone
from release_zip import (ROOT, cached_setting, fail, licence_files, read, release_arguments,  # noqa: E402
                         source_date_epoch, write_release)

# The libraries' licence folders in the dependency prefix (share/licenses/<name>), in the zip's order.
LIBRARIES = ("FreeType", "libsidplayfp")

# The libraries whose Debian source packages, as the prefix keeps them (share/sources/<name>), go in source/:
# libsidplayfp is GPL-2+, and so is the wasm that links it.
SOURCES = ("libsidplayfp",)

# The runtime emscripten puts into the page: its JavaScript glue, and musl, libc++ and the rest compiled into
# the wasm. Debian's copyright file of the package carries all their licences.
EMSCRIPTEN_LICENCES = (
    ("debian-copyright.txt", "/usr/share/doc/emscripten/copyright"),
    ("musl-COPYRIGHT.txt", "/usr/share/emscripten/system/lib/libc/musl/COPYRIGHT"),
)


# index.html's share tags: chat apps want their addresses absolute, so they are resolved against the page's public
# address when it is known; og:url means that address itself and is left out without it.
META = re.compile(r'<meta (?:property|name)="([^"]+)" content="([^"]*)">\n?')
ADDRESSES = ("og:url", "og:image", "twitter:image")
# A folder's address: http(s), a host, ending in /, and nothing that would need quoting in an attribute.
PAGE_URL = re.compile(r'https?://[^/\s"\'<>&\\]+/(?:[^\s"\'<>&\\]*/)?')


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def share_card(html, files, page_url):
    """index.html with its share tags' addresses made absolute against page_url (or og:url dropped when it is
    empty), after checking that the picture they name is a PNG of the page of the size they state."""
    tags = {name: content for name, content in META.findall(html)}
    if "og:image" in tags:
        image = dict(files).get(tags["og:image"])
        size = image and png_size(image)
        if not size:
            fail("index.html's og:image names {}, which is no PNG of the page".format(tags["og:image"]))
        stated = (tags.get("og:image:width"), tags.get("og:image:height"))
        if stated != tuple(str(n) for n in size):
            fail("index.html gives {}x{} for {}, which is {}x{}".format(*stated, tags["og:image"], *size))

    def resolve(match):
        name, content = match.groups()
        if name not in ADDRESSES:
            return match.group(0)
        if not page_url:
            return "" if name == "og:url" else match.group(0)
        return match.group(0).replace('"' + content + '"', '"' + urllib.parse.urljoin(page_url, content) + '"')

    return META.sub(resolve, html)


def page_url(given, build_dir):
    """The page's public address given, else the build folder's, else empty."""
    url = given or (build_dir and cached_setting(build_dir, "VIMBRA_WEB_URL")) or ""
    if url and not PAGE_URL.fullmatch(url):
        fail("the page's address must be an http:// or https:// folder ending in / with no quotes, spaces or <>&,"
             " got {!r}".format(url))
    return url


def page_files(page):
    """(name, bytes) of every file under the page folder, in name order."""
    if not os.path.isfile(os.path.join(page, "index.html")):
        fail("no index.html in {} (made by the vimbra-web target)".format(page))
    files = []
    for folder, subfolders, names in os.walk(page):
        subfolders.sort()
        for name in names:
            path = os.path.join(folder, name)
            files.append((os.path.relpath(path, page).replace(os.sep, "/"), read(path)))
    return sorted(files)


def tracked_files():
    """(path, git mode) of the clone's tracked files, in name order."""
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-s", "-z"], capture_output=True)
    if listed.returncode != 0:
        fail("no git clone at {} to take the source from: {}".format(ROOT, listed.stderr.decode().strip()))
    files = []
    for line in listed.stdout.decode().split("\0"):
        if line:
            meta, path = line.split("\t", 1)  # "<mode> <object> <stage>\t<path>"
            files.append((path, meta.split(" ")[0]))
    return sorted(files)


def our_source(version, epoch):
    """A tar of the clone's tracked files as they are in the tree the page was built from, but the rendered
    tracks (the desktop's, made from the tunes by `make assets`): fixed order, times and owners."""
    top = "vimbra-invitation-" + version
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.PAX_FORMAT) as tar:
        for path, mode in tracked_files():
            full = os.path.join(ROOT, path)
            if (path.startswith("assets/") and path.endswith(".flac")) or not os.path.lexists(full):
                continue
            info = tarfile.TarInfo(top + "/" + path)
            info.mtime = epoch
            if mode == "120000":
                info.type, info.linkname, info.mode = tarfile.SYMTYPE, os.readlink(full), 0o777
                tar.addfile(info)
                continue
            data = read(full)
            info.size, info.mode = len(data), 0o755 if mode == "100755" else 0o644
            tar.addfile(info, io.BytesIO(data))
    return out.getvalue()


def source_files(deps, version, epoch):
    """source/: ours as a tar, then each library's source package, its files in name order."""
    files = [("source/vimbra-invitation-{}.tar".format(version), our_source(version, epoch))]
    for library in SOURCES:
        folder = os.path.join(deps, "share", "sources", library)
        if not os.path.isdir(folder) or not any(name.endswith(".dsc") for name in os.listdir(folder)):
            fail("no source package of {} in {}".format(library, folder))
        files += [("source/{}/{}".format(library, name), read(os.path.join(folder, name)))
                  for name in sorted(os.listdir(folder))]
    return files


def readme(version, url):
    with open(os.path.join(ROOT, "packaging", "web", "readme.txt"), encoding="ascii") as f:
        text = f.read()
    return text.replace("@VERSION@", version).replace("@EVENT_URL@", url).encode("ascii")


def contents(page, deps, emscripten_licences, version, url, public=""):
    """The release's files in their order: (name under the top folder, bytes, executable?); public is the page's
    own address, for its share card."""
    files = page_files(page)
    files = [(name, share_card(data.decode("utf-8"), files, public).encode("utf-8") if name == "index.html" else data)
             for name, data in files]
    for name, _ in files:
        if name.startswith("source/"):
            fail("the page holds {}, in the folder of the release's source, which the page never loads".format(name))
    files += [
        ("readme.txt", readme(version, url)),
        ("LICENSE.txt", read(os.path.join(ROOT, "LICENSE"))),
        ("licenses/font/LICENSE.txt", read(os.path.join(ROOT, "assets", "font-LICENSE.txt"))),
    ]
    files += licence_files(deps, LIBRARIES)
    files += [("licenses/emscripten/" + name, read(path)) for name, path in emscripten_licences]
    files += source_files(deps, version, source_date_epoch())
    names = [name for name, _ in files]
    for name in names:
        if names.count(name) > 1 or any(other.startswith(name + "/") for other in names):
            fail("the page holds {}, which the release's own files would take".format(name))
    return [(name, data, False) for name, data in files]


def main():
    args, version, url = release_arguments(__doc__.splitlines()[0], "page",
                                           "the page folder the vimbra-web target leaves (<build>/web)", "web",
                                           "web-deps.sh", [("--page-url", "the page's public folder address, for its"
                                                            " share card (default: the build folder's VIMBRA_WEB_URL)")])
    top = "vimbra-invitation-" + version + "-web"
    files = contents(args.page, args.deps, EMSCRIPTEN_LICENCES, version, url, page_url(args.page_url, args.build_dir))
    write_release(args.output_dir, top + ".zip", top, files)


if __name__ == "__main__":
    main()
