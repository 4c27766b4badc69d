// Where the font puts a glyph on the frame, and checks that a frame shows exactly the expected glyphs.
#pragma once

#include <SFML/Graphics.hpp>

#include <vector>

struct ExpectedGlyph
{
    sf::String string; // one glyph, or a whole string drawn in one go
    float x;
    float y;
    unsigned int size = 30;
};

// The pixels a glyph can touch: its laid-out bounds, widened by one pixel for antialiased edges.
sf::IntRect glyphCell(const sf::Font& font, const ExpectedGlyph& glyph);

// One glyph per character of a narrow string, 20 units apart.
std::vector<ExpectedGlyph> glyphRun(const std::string& characters, int count, float x, float y);
std::vector<ExpectedGlyph> glyphRun(const std::wstring& characters, int count, float x, float y);

// Empty when every expected glyph on the frame has lit pixels and nothing but the background shows elsewhere;
// otherwise says what is wrong, for the test's failure message.
std::string frameShowsOnly(const sf::Image& frame, const sf::Font& font, const std::vector<ExpectedGlyph>& glyphs,
                           sf::Color background);

// Whether some pixel of the glyph's cell has exactly this colour: a stem fully covers its pixels.
bool cellHasColour(const sf::Image& frame, const sf::Font& font, const ExpectedGlyph& glyph, sf::Color colour);

// The brightest red channel in the glyph's cell.
int brightestRed(const sf::Image& frame, const sf::Font& font, const ExpectedGlyph& glyph);
