#!/usr/bin/env python3
"""Cuts a monospaced TrueType font to the characters the intro can show and condenses it to advance half
its size, reproducibly."""

import sys

from fontTools import subset
from fontTools.misc.roundTools import otRound
from fontTools.ttLib import TTFont

# Printable ASCII, Latin-1 letters and signs, the trade mark sign, typographic quotes and dashes.
CODEPOINTS = (
    list(range(0x20, 0x7F))
    + list(range(0xA0, 0x100))
    + [0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2026, 0x2122]
)

# The intro's layout sets text at half its size per character (10 units at size 20).
ADVANCE_EM = 0.5

LICENSE_NAME_ID = 13
VERSION_NAME_ID = 5
LICENSE_HEADER = (
    "font.ttf is {family} ({version}), changed by tools/font/subset_font.py:\n"
    "- cut to the characters the intro can show;\n"
    "- condensed: every outline narrowed to {numerator}/{denominator} of its width and every advance set to\n"
    "  half the em ({numerator} of {em} units), as the intro's layout wants;\n"
    "- the hinting removed (its widths no longer held), and the version string marked as changed.\n"
    "Its licence permits modified versions and asks for no new name, so the family name is kept.\n"
    "The licence, as carried in the font itself:\n\n"
)
CHANGED_VERSION = "{version}; cut and condensed to 0.5 em for vimbra-invitation"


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
    # The source's hinting and device widths were made for its own widths; FreeType autohints without them.
    options.hinting = False
    return options


def single_advance(font):
    return next(iter({advance for advance, _ in font["hmtx"].metrics.values()}))


def condense(font, advance):
    """Narrows every outline by one factor and gives every glyph the same new advance."""
    scale = advance / single_advance(font)
    glyf = font["glyf"]
    order = font.getGlyphOrder()
    # Simple glyphs first: a composite's bounds are read from its scaled components.
    for name in order:
        glyph = glyf[name]
        if glyph.isComposite():
            for component in glyph.components:
                component.x = otRound(component.x * scale)
        elif glyph.numberOfContours > 0:
            glyph.coordinates.scale((scale, 1))
            glyph.coordinates.toInt()
    hmtx = font["hmtx"]
    for name in order:
        glyph = glyf[name]
        glyph.recalcBounds(glyf)
        lsb = glyph.xMin if glyph.numberOfContours != 0 else otRound(hmtx[name][1] * scale)
        hmtx[name] = (advance, lsb)
    os2 = font["OS/2"]
    for field in ("ySubscriptXSize", "ySubscriptXOffset", "ySuperscriptXSize", "ySuperscriptXOffset"):
        setattr(os2, field, otRound(getattr(os2, field) * scale))
    os2.recalcAvgCharWidth(font)


def mark_version(font, version):
    for record in font["name"].names:
        if record.nameID == VERSION_NAME_ID:
            record.string = CHANGED_VERSION.format(version=version)


def licence_text(font, family, version, source_advance, advance):
    header = LICENSE_HEADER.format(
        family=family,
        version=version,
        numerator=advance,
        denominator=source_advance,
        em=font["head"].unitsPerEm,
    )
    body = font["name"].getDebugName(LICENSE_NAME_ID)
    if not body:
        sys.exit("subset_font: source font carries no licence text")
    return header + body.strip() + "\n"


def target_advance(font):
    advance = font["head"].unitsPerEm * ADVANCE_EM
    if advance != int(advance):
        sys.exit(f"subset_font: {ADVANCE_EM} em is no whole number of units")
    return int(advance)


def main(argv):
    if len(argv) != 4:
        sys.exit("usage: subset_font.py SOURCE.ttf OUT.ttf OUT-LICENSE.txt")
    source, out_font, out_licence = argv[1:]
    font = load(source)
    check_coverage(font)
    check_fixed_pitch(font)
    family, version = font["name"].getDebugName(1), font["name"].getDebugName(VERSION_NAME_ID)
    source_advance, advance = single_advance(font), target_advance(font)
    subsetter = subset.Subsetter(subset_options())
    subsetter.populate(unicodes=CODEPOINTS)
    subsetter.subset(font)
    condense(font, advance)
    mark_version(font, version)
    check_fixed_pitch(font)
    font.save(out_font, reorderTables=True)
    with open(out_licence, "w", encoding="utf-8", newline="\n") as f:
        f.write(licence_text(font, family, version, source_advance, advance))


if __name__ == "__main__":
    main(sys.argv)
