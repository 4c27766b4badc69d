#!/usr/bin/env python3
"""Holds the linked web program to its contract (src/web/Contract.hpp): its glue (emscripten's JavaScript, which
maps the wasm's minified names to ours) exports exactly the listed functions of ours, imports of the page only
listed ones, and contract.js defines exactly the listed imports.
Run by the build after the link, so a program that drifts from the list does not build.

    check-web-contract.py PROGRAM.js Contract.hpp contract.js
"""

import re
import sys


def listed(header, name):
    """The names of X(...) lines under #define name in the header."""
    names, inside = [], False
    for line in header.splitlines():
        if line.startswith("#define "):
            inside = line.startswith("#define %s(" % name)
            continue
        match = re.match(r"\s+X\((\w+)\)", line)
        if inside and match:
            names.append(match.group(1))
        elif inside and line.strip():
            inside = False
    return names


def glue_names(glue):
    """(imported page functions, exported functions) of emscripten's glue: the wasm's own names are minified, the
    glue maps them to ours."""
    exports = set(re.findall(r'Module\[["\']_(\w+)["\']\]\s*=', glue))
    table = re.search(r"asmLibraryArg\s*=\s*\{(.*?)\}", glue, re.S)
    if not table:
        raise ValueError("no asmLibraryArg in the glue")
    imports = set(re.findall(r"[\w\"'$]+\s*:\s*_(vimbra_\w+)\b", table.group(1)))
    return imports, exports


def problems(glue, header, library):
    imports, exports = listed(header, "VIMBRA_WEB_IMPORTS"), listed(header, "VIMBRA_WEB_EXPORTS")
    found = []
    if not imports or not exports:
        return ["Contract.hpp lists no VIMBRA_WEB_IMPORTS or no VIMBRA_WEB_EXPORTS"]
    page_imports, glue_exports = glue_names(glue)
    # Ours are the vimbra_ names; the allocator is listed for the Worker. The rest is emscripten's runtime.
    ours = {name for name in glue_exports if name.startswith("vimbra_") or name in ("malloc", "free")}
    for name in sorted(set(exports) - ours):
        found.append("listed as an export but not exported: %s" % name)
    for name in sorted(ours - set(exports)):
        found.append("exported but not listed in VIMBRA_WEB_EXPORTS: %s" % name)
    for name in sorted(page_imports - set(imports)):
        found.append("imported but not listed in VIMBRA_WEB_IMPORTS: %s" % name)
    defined = set(re.findall(r"^  (vimbra_\w+): function", library, re.M))
    for name in sorted(set(imports) - defined):
        found.append("listed as an import but contract.js does not define it: %s" % name)
    for name in sorted(defined - set(imports)):
        found.append("contract.js defines what VIMBRA_WEB_IMPORTS does not list: %s" % name)
    return found


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__.strip())
    with open(argv[1], encoding="utf-8") as f:
        glue = f.read()
    with open(argv[2], encoding="utf-8") as f:
        header = f.read()
    with open(argv[3], encoding="utf-8") as f:
        library = f.read()
    found = problems(glue, header, library)
    for line in found:
        print("check-web-contract: %s" % line, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
