// Where the font puts a glyph on the frame, and checks that a frame shows exactly the expected glyphs.
#include "GlyphCells.hpp"

#include <cmath>
#include <sstream>

namespace
{
// Shared body of both glyphRun overloads. The index is not checked, so count must not exceed the
// length of characters; a count of zero or less gives an empty list. With x = 100 and count = 3
// the glyphs stand at 100, 120 and 140, all on the same y and at the default size.
template <typename Text> std::vector<ExpectedGlyph> run(const Text& characters, int count, float x, float y)
{
    std::vector<ExpectedGlyph> glyphs;
    for (int i = 0; i < count; ++i)
        glyphs.push_back({sf::String(characters[static_cast<std::size_t>(i)]), x + 20.f * static_cast<float>(i), y});
    return glyphs;
}

// Only the plain space counts as blank, and an empty string does too. A tab or a no-break space
// would still be expected to light pixels.
bool blank(const ExpectedGlyph& glyph)
{
    for (sf::Uint32 c : glyph.string)
        if (c != ' ')
            return false;
    return true;
}

// Clips the cell to the frame first, because getPixel does no bounds check. A cell with left -5
// and width 20 visits x from 0 to 14; one wholly outside visits nothing.
template <typename Visit> void forEachPixel(const sf::Image& frame, sf::IntRect cell, Visit visit)
{
    const int width = static_cast<int>(frame.getSize().x);
    const int height = static_cast<int>(frame.getSize().y);
    for (int y = std::max(cell.top, 0); y < std::min(cell.top + cell.height, height); ++y)
        for (int x = std::max(cell.left, 0); x < std::min(cell.left + cell.width, width); ++x)
            visit(frame.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y)));
}
} // namespace

sf::IntRect glyphCell(const sf::Font& font, const ExpectedGlyph& glyph)
{
    sf::Text text(glyph.string, font, glyph.size);
    text.setPosition(glyph.x, glyph.y);
    // Global bounds include the position set above, so the cell matches frame pixels only while
    // the view maps one unit to one pixel.
    const sf::FloatRect bounds = text.getGlobalBounds();
    // Rounding goes outwards before the extra pixel: bounds from 10.3 to 24.6 become 9 to 26, a
    // width of 17.
    const int left = static_cast<int>(std::floor(bounds.left)) - 1;
    const int top = static_cast<int>(std::floor(bounds.top)) - 1;
    const int right = static_cast<int>(std::ceil(bounds.left + bounds.width)) + 1;
    const int bottom = static_cast<int>(std::ceil(bounds.top + bounds.height)) + 1;
    return {left, top, right - left, bottom - top};
}

std::vector<ExpectedGlyph> glyphRun(const std::string& characters, int count, float x, float y)
{
    return run(characters, count, x, y);
}

std::vector<ExpectedGlyph> glyphRun(const std::wstring& characters, int count, float x, float y)
{
    return run(characters, count, x, y);
}

std::string frameShowsOnly(const sf::Image& frame, const sf::Font& font, const std::vector<ExpectedGlyph>& glyphs,
                           sf::Color background)
{
    std::ostringstream problems;
    std::vector<sf::IntRect> cells;
    for (const ExpectedGlyph& glyph : glyphs)
    {
        const sf::IntRect cell = glyphCell(font, glyph);
        cells.push_back(cell);
        int lit = 0;
        forEachPixel(frame, cell, [&](sf::Color pixel) { lit += pixel != background; });
        // A glyph laid out wholly off the frame can light nothing, so its absence is not a
        // problem.
        const bool onFrame =
            cell.intersects({0, 0, static_cast<int>(frame.getSize().x), static_cast<int>(frame.getSize().y)});
        if (lit == 0 && onFrame && !blank(glyph))
            problems << "glyph '" << glyph.string.toAnsiString() << "' at (" << glyph.x << ", " << glyph.y
                     << ") is not drawn; ";
    }

    int stray = 0;
    sf::Vector2u firstStray;
    for (unsigned y = 0; y < frame.getSize().y; ++y)
        for (unsigned x = 0; x < frame.getSize().x; ++x)
        {
            if (frame.getPixel(x, y) == background)
                continue;
            bool inside = false;
            for (const sf::IntRect& cell : cells)
                inside = inside || cell.contains(static_cast<int>(x), static_cast<int>(y));
            // The order of the two conditions matters: stray counts only pixels outside all cells,
            // and the first one found, topmost and then leftmost, is kept for the message.
            if (!inside && stray++ == 0)
                firstStray = {x, y};
        }
    if (stray > 0)
        problems << stray << " pixels lit outside the expected glyphs, the first at (" << firstStray.x << ", "
                 << firstStray.y << ")";
    return problems.str();
}

// The match includes alpha. A cell off the frame gives false.
bool cellHasColour(const sf::Image& frame, const sf::Font& font, const ExpectedGlyph& glyph, sf::Color colour)
{
    bool found = false;
    forEachPixel(frame, glyphCell(font, glyph), [&](sf::Color pixel) { found = found || pixel == colour; });
    return found;
}

int brightestRed(const sf::Image& frame, const sf::Font& font, const ExpectedGlyph& glyph)
{
    // Stays 0 when the cell lies off the frame, the same answer as for a cell without any red.
    int brightest = 0;
    forEachPixel(frame, glyphCell(font, glyph),
                 [&](sf::Color pixel) { brightest = std::max(brightest, int(pixel.r)); });
    return brightest;
}
