// Shared drawing pieces of the scenes: rainbow colours and glyph-by-glyph text.
#pragma once

#include "gfx/Gfx.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

// Whole-degree hue (any signed value) to an opaque colour; saturation and value are clamped to 0..1.
gfx::Color hsvColor(int hue, float saturation, float value);

// A scene's one text object: default look, the given size, the intro's font.
gfx::Text makeSceneText(const gfx::Font& font, unsigned int characterSize);

// One-character strings, as the text object takes them.
gfx::String narrowGlyph(char character);
gfx::String wideGlyph(wchar_t character);
// A whole narrow string at once, through the default locale.
gfx::String narrowString(const std::string& string);

// Glyphs of a run stand this far apart whatever the size: the font's advance plays no part.
inline constexpr int glyphStep = 20;

// The greetings' dark blue, which the invitation keeps.
inline const gfx::Color greetingsBackground(0, 8, 47, 255);

// Where glyph `index` of a run starting at `start` stands: whole units first, then a coordinate.
inline float glyphX(std::int32_t start, std::size_t index)
{
    return static_cast<float>(start + glyphStep * static_cast<std::int32_t>(index));
}

// How drawString hands a text to its target: the target's own draw unless a program that draws at other pixels
// than the window's sets its own (the capture, whose glyphs are rasterised at the video's size). Null: the default.
using TextDraw = void (*)(gfx::Target& target, const gfx::Text& text);
void setTextDraw(TextDraw draw);

// Place and draw a text: one glyph of a run, or a whole string spaced by the font's own advance.
void drawString(gfx::Target& target, gfx::Text& text, float x, float y, const gfx::String& string);
