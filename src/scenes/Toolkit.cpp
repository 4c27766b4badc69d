// Shared drawing pieces of the scenes: rainbow colours and glyph-by-glyph text.
#include "scenes/Toolkit.hpp"

#include <algorithm>

namespace
{
TextDraw textDraw = nullptr;

// Truncates rather than rounds, so 0.5 gives 127. The level must lie in 0..1 to fit a byte, which
// the clamping in hsvColor ensures.
gfx::Uint8 channel(float level)
{
    return static_cast<gfx::Uint8>(static_cast<int>(level * 255.f));
}
} // namespace

gfx::Color hsvColor(int hue, float saturation, float value)
{
    // Integer division truncates towards zero, so a negative hue keeps a negative remainder: 750
    // becomes 30, but -30 stays -30 and needs the extra turn below to reach 330.
    int h = hue - 360 * (hue / 360);
    if (h < 0)
        h += 360;
    const float s = std::min(std::max(saturation, 0.f), 1.f);
    const float v = std::min(std::max(value, 0.f), 1.f);

    // With h in 0..359 the sector is 0..5, so the switch's default is sector 5 alone.
    const int sector = h / 60;
    const float f = static_cast<float>(h) / 60.f - static_cast<float>(sector);
    const float p = (1.f - s) * v;
    // Across a sector q falls from v to p while t climbs from p to v. Hue 90 at full saturation
    // and value has sector 1, f 0.5 and q 0.5, giving (127, 255, 0).
    const float q = (1.f - f * s) * v;
    const float t = (1.f - (1.f - f) * s) * v;

    switch (sector)
    {
    case 0: return gfx::Color(channel(v), channel(t), channel(p));
    case 1: return gfx::Color(channel(q), channel(v), channel(p));
    case 2: return gfx::Color(channel(p), channel(v), channel(t));
    case 3: return gfx::Color(channel(p), channel(q), channel(v));
    case 4: return gfx::Color(channel(t), channel(p), channel(v));
    default: return gfx::Color(channel(v), channel(p), channel(q));
    }
}

gfx::Text makeSceneText(const gfx::Font& font, unsigned int characterSize)
{
    gfx::Text text;
    text.setCharacterSize(characterSize);
    text.setFont(font);
    return text;
}

gfx::String narrowGlyph(char character)
{
    return gfx::String(character);
}

gfx::String wideGlyph(wchar_t character)
{
    return gfx::String(character);
}

gfx::String narrowString(const std::string& string)
{
    return gfx::String(string);
}

void drawString(gfx::Target& target, gfx::Text& text, float x, float y, const gfx::String& string)
{
    // The caller's text is changed and keeps this position and string after the draw; its size and
    // font stay as they were.
    text.setPosition(x, y);
    text.setString(string);
    if (textDraw != nullptr)
        textDraw(target, text);
    else
        target.draw(text, gfx::RenderStates::Default);
}

void setTextDraw(TextDraw draw)
{
    // One setting for the whole program: it holds for every later drawString, whatever the target,
    // until set again.
    textDraw = draw;
}
