// The four refusal words, one per bar of the soundtrack's opening.
#include "app/Intro.hpp"
#include "scenes/Marks.hpp"
#include "scenes/Opening.hpp"
#include "scenes/Toolkit.hpp"

#include <algorithm>
#include <cmath>

namespace
{
// One word per four-beat bar, hidden in the bar's last half beat.
constexpr double barBeats = 4.0;
constexpr double visibleUntil = 3.5; // beat within the bar, inclusive

// Layout in logical units: each bar's word stands one 20-unit line lower, the first at y 300.
constexpr unsigned int characterSize = 30;
constexpr int wordX = 100;
constexpr std::uint64_t firstLine = 15;
constexpr std::uint64_t lineStep = 20;
} // namespace

bool opening::refusalVisible(float beatPosition)
{
    return std::fmod(static_cast<double>(beatPosition), barBeats) <= visibleUntil;
}

std::int32_t opening::refusalLetterCount(float beatPosition, std::uint64_t bar, std::size_t wordLength)
{
    // Even bars type a letter per beat; odd bars start a beat late and type a letter per half beat.
    std::int32_t count = 0;
    if (bar % 2 == 0)
        count = static_cast<std::int32_t>(beatPosition) % 4 + 1;
    else
        count = static_cast<std::int32_t>(static_cast<double>(beatPosition) * 2.0) % 8 - 1;
    return std::min(count, static_cast<std::int32_t>(wordLength));
}

float opening::refusalLineY(std::uint64_t bar)
{
    return static_cast<float>((bar + firstLine) * lineStep);
}

void Intro::drawRefusals()
{
    // The bar is read once: it picks the word and its parity for the whole call.
    const std::uint64_t bar = barIndex();
    if (bar >= marks::titleBar)
    {
        m_state = Title;
        return;
    }

    gfx::Text text = makeSceneText(m_font, characterSize);
    if (!opening::refusalVisible(beatPosition()))
        return;

    const std::string& word = m_refusals[static_cast<std::size_t>(bar)];
    for (int i = 0; i < opening::refusalLetterCount(beatPosition(), bar, word.size()); ++i)
        drawString(*m_target, text, glyphX(wordX, i), opening::refusalLineY(bar),
                   narrowGlyph(word[static_cast<std::size_t>(i)]));
}
