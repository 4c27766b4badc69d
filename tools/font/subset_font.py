#!/usr/bin/env python3
"""Subsets a monospaced TrueType font to the characters the intro can show, reproducibly."""

import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# Printable ASCII, Latin-1 letters and signs, the trade mark sign, typographic quotes and dashes.
CODEPOINTS = (
    list(range(0x20, 0x7F))
    + list(range(0xA0, 0x100))
    + [0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2026, 0x2122]
)

LICENSE_NAME_ID = 13
LICENSE_HEADER = (
    "font.ttf is a subset of {family} ({version}) made by tools/font/subset_font.py.\n"
    "Its licence permits modified versions under the same name, so the family name is kept.\n"
    "The licence, as carried in the font itself:\n\n"
)


def load(path):
    # Keeping the source's head.modified makes the output independent of when it was made.
    return TTFont(path, recalcTimestamp=False)


def check_coverage(font):
    cmap = font.getBestCmap()
    missing = [f"U+{cp:04X}" for cp in CODEPOINTS if cp not in cmap]
    if missing:
        sys.exit("subset_font: source font lacks " + " ".join(missing))


def check_fixed_pitch(font):
    advances = {advance for advance, _ in font["hmtx"].metrics.values()}
    if len(advances) != 1 or not font["post"].isFixedPitch:
        sys.exit(f"subset_font: not fixed pitch (advances {sorted(advances)})")


def subset_options():
    options = subset.Options()
    options.name_IDs = ["*"]  # the licence travels inside the font (name 13)
    options.name_languages = ["*"]
    options.notdef_outline = True  # a missing character shows as a box, not as nothing
    options.hinting = True
    return options


def licence_text(font):
    name = font["name"]
    header = LICENSE_HEADER.format(family=name.getDebugName(1), version=name.getDebugName(5))
    body = name.getDebugName(LICENSE_NAME_ID)
    if not body:
        sys.exit("subset_font: source font carries no licence text")
    return header + body.strip() + "\n"


def main(argv):
    if len(argv) != 4:
        sys.exit("usage: subset_font.py SOURCE.ttf OUT.ttf OUT-LICENSE.txt")
    source, out_font, out_licence = argv[1:]
    font = load(source)
    check_coverage(font)
    subsetter = subset.Subsetter(subset_options())
    subsetter.populate(unicodes=CODEPOINTS)
    subsetter.subset(font)
    check_fixed_pitch(font)
    font.save(out_font, reorderTables=True)
    with open(out_licence, "w", encoding="utf-8", newline="\n") as f:
        f.write(licence_text(font))


if __name__ == "__main__":
    main(sys.argv)
