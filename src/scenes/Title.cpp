// The title word and the date line in their rainbows.
#include "app/Intro.hpp"
#include "scenes/Opening.hpp"
#include "scenes/Toolkit.hpp"

namespace
{
// Marks in soundtrack beats.
constexpr float fixedRainbowFrom = 24.f;
constexpr float runningRainbowFrom = 28.f;
constexpr float dateFrom = 32.f;
constexpr float scrollerFrom = 48.f;

// Layout in logical units; title and date share one line.
constexpr unsigned int characterSize = 30;
constexpr int titleX = 100;
constexpr int dateX = 250;
constexpr float lineY = 400.f;
} // namespace

void Intro::drawTitle()
{
    sf::Text text = makeSceneText(m_font, characterSize);
    if (m_state < Scroller && beatPosition() >= scrollerFrom)
        m_state = Scroller;

    // Below the fixed rainbow no colour is set, so the letters keep the text's default white.
    for (int i = 0; i < opening::titleLetterCount(beatPosition(), m_titleWord.size()); ++i)
    {
        if (beatPosition() >= runningRainbowFrom)
            text.setFillColor(hsvColor(opening::runningTitleHue(i, beatPosition()), 1.f, 1.f));
        else if (beatPosition() >= fixedRainbowFrom)
            text.setFillColor(hsvColor(opening::fixedTitleHue(i), 1.f, 1.f));
        drawGlyph(m_window, text, glyphX(titleX, i), lineY, wideGlyph(m_titleWord[static_cast<std::size_t>(i)]));
    }

    if (beatPosition() < dateFrom)
        return;
    for (int i = 0; i < opening::dateCharacterCount(beatPosition(), m_dateLine.size()); ++i)
    {
        text.setFillColor(hsvColor(opening::dateHue(i, beatPosition()), 1.f, 1.f));
        drawGlyph(m_window, text, glyphX(dateX, i), lineY, narrowGlyph(m_dateLine[static_cast<std::size_t>(i)]));
    }
}
