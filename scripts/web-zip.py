#!/usr/bin/env python3
"""Packs the web release: dist/vimbra-invitation-<version>-web.zip with the page's files, a readme for whoever
publishes it, our licence and the licences of the font, the libraries and emscripten's runtime. The same
inputs give the same bytes: entries in a fixed order, with fixed times (SOURCE_DATE_EPOCH, else the last
commit's) and permissions."""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the clone
from release_zip import ROOT, fail, licence_files, read, release_arguments, write_release  # noqa: E402

# The libraries' licence folders in the dependency prefix (share/licenses/<name>), in the zip's order.
LIBRARIES = ("FreeType", "libFLAC")

# The runtime emscripten puts into the page: its JavaScript glue, and musl, libc++ and the rest compiled into
# the wasm. Debian's copyright file of the package carries all their licences.
EMSCRIPTEN_LICENCES = (
    ("debian-copyright.txt", "/usr/share/doc/emscripten/copyright"),
    ("musl-COPYRIGHT.txt", "/usr/share/emscripten/system/lib/libc/musl/COPYRIGHT"),
)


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


def readme(version, url):
    with open(os.path.join(ROOT, "packaging", "web", "readme.txt"), encoding="ascii") as f:
        text = f.read()
    return text.replace("@VERSION@", version).replace("@EVENT_URL@", url).encode("ascii")


def contents(page, deps, emscripten_licences, version, url):
    """The release's files in their order: (name under the top folder, bytes, executable?)."""
    files = page_files(page)
    files += [
        ("readme.txt", readme(version, url)),
        ("LICENSE.txt", read(os.path.join(ROOT, "LICENSE"))),
        ("licenses/font/LICENSE.txt", read(os.path.join(ROOT, "assets", "font-LICENSE.txt"))),
    ]
    files += licence_files(deps, LIBRARIES)
    files += [("licenses/emscripten/" + name, read(path)) for name, path in emscripten_licences]
    names = [name for name, _ in files]
    for name in names:
        if names.count(name) > 1 or any(other.startswith(name + "/") for other in names):
            fail("the page holds {}, which the release's own files would take".format(name))
    return [(name, data, False) for name, data in files]


def main():
    args, version, url = release_arguments(__doc__.splitlines()[0], "page",
                                           "the page folder the vimbra-web target leaves (<build>/web)", "web",
                                           "web-deps.sh")
    top = "vimbra-invitation-" + version + "-web"
    files = contents(args.page, args.deps, EMSCRIPTEN_LICENCES, version, url)
    write_release(args.output_dir, top + ".zip", top, files)


if __name__ == "__main__":
    main()
