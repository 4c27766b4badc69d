// The title word and the date line in their rainbows.
#include "app/Intro.hpp"
#include "scenes/Marks.hpp"
#include "scenes/Opening.hpp"
#include "scenes/Toolkit.hpp"

#include <algorithm>
#include <cmath>

namespace
{
// Marks in soundtrack beats: one title letter per beat from beat 16, then the rainbow, then the date.
constexpr std::int32_t titleBeatsBefore = 15;
constexpr float fixedRainbowFrom = 24.f;
constexpr float runningRainbowFrom = 28.f;
constexpr float dateFrom = 32.f; // one date character per half beat from here
constexpr double dateCharactersPerBeat = 2.0;

// Hues: the sine advances a tenth per glyph, and the date continues the title's rainbow.
constexpr double hueGlyphStep = 10.0;
constexpr double hueScale = 360.0;
constexpr double dateHueOffset = 7.0;

// Layout in logical units; title and date share one line.
constexpr unsigned int characterSize = 30;
constexpr int titleX = 100;
constexpr int dateX = 250;
constexpr float lineY = 400.f;

std::int32_t sineHue(double phase)
{
    return static_cast<std::int32_t>(std::sin(phase) * hueScale);
}
} // namespace

std::int32_t opening::titleLetterCount(float beatPosition, std::size_t titleLength)
{
    return std::min(static_cast<std::int32_t>(beatPosition) - titleBeatsBefore, static_cast<std::int32_t>(titleLength));
}

std::int32_t opening::fixedTitleHue(std::int32_t index)
{
    return sineHue(static_cast<double>(index) / hueGlyphStep);
}

std::int32_t opening::runningTitleHue(std::int32_t index, float beatPosition)
{
    return sineHue(static_cast<double>(index) / hueGlyphStep + static_cast<double>(beatPosition));
}

std::int32_t opening::dateCharacterCount(float beatPosition, std::size_t dateLength)
{
    const std::int32_t halfBeats = static_cast<std::int32_t>(
        (static_cast<double>(beatPosition) - static_cast<double>(dateFrom)) * dateCharactersPerBeat);
    return std::min(1 + halfBeats, static_cast<std::int32_t>(dateLength));
}

std::int32_t opening::dateHue(std::int32_t index, float beatPosition)
{
    return sineHue((static_cast<double>(index) + dateHueOffset) / hueGlyphStep + static_cast<double>(beatPosition));
}

void Intro::drawTitle()
{
    gfx::Text text = makeSceneText(m_font, characterSize);
    if (m_state < Scroller && beatPosition() >= marks::scroller)
        m_state = Scroller;

    // Below the fixed rainbow no colour is set, so the letters keep the text's default white.
    for (int i = 0; i < opening::titleLetterCount(beatPosition(), m_titleWord.size()); ++i)
    {
        if (beatPosition() >= runningRainbowFrom)
            text.setFillColor(hsvColor(opening::runningTitleHue(i, beatPosition()), 1.f, 1.f));
        else if (beatPosition() >= fixedRainbowFrom)
            text.setFillColor(hsvColor(opening::fixedTitleHue(i), 1.f, 1.f));
        drawString(*m_target, text, glyphX(titleX, i), lineY, wideGlyph(m_titleWord[static_cast<std::size_t>(i)]));
    }

    if (beatPosition() < dateFrom)
        return;
    for (int i = 0; i < opening::dateCharacterCount(beatPosition(), m_dateLine.size()); ++i)
    {
        text.setFillColor(hsvColor(opening::dateHue(i, beatPosition()), 1.f, 1.f));
        drawString(*m_target, text, glyphX(dateX, i), lineY, narrowGlyph(m_dateLine[static_cast<std::size_t>(i)]));
    }
}
