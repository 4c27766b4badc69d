// Shared drawing pieces of the scenes: rainbow colours and glyph-by-glyph text.
#pragma once

#include <SFML/Graphics.hpp>

// Whole-degree hue (any signed value) to an opaque colour; saturation and value are clamped to 0..1.
sf::Color hsvColor(int hue, float saturation, float value);

// A scene's one text object: default look, the given size, the intro's font.
sf::Text makeSceneText(const sf::Font& font, unsigned int characterSize);

// One-character strings, as the text object takes them.
sf::String narrowGlyph(char character);
sf::String wideGlyph(wchar_t character);

// Place and draw one glyph of a run; glyphs of a run stand 20 units apart whatever the size.
void drawGlyph(sf::RenderTarget& target, sf::Text& text, float x, float y, const sf::String& glyph);

inline constexpr int glyphStep = 20;
