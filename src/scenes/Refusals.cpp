// The four refusal words, one per bar of the soundtrack's opening.
#include "app/Intro.hpp"
#include "scenes/Opening.hpp"
#include "scenes/Toolkit.hpp"

namespace
{
// Marks in bars of four beats: the title takes over after the fourth word.
constexpr std::uint64_t titleBar = 4;

// Layout in logical units; each bar's word stands one line lower (see opening::refusalLineY).
constexpr unsigned int characterSize = 30;
constexpr int wordX = 100;
} // namespace

void Intro::drawRefusals()
{
    // The bar is read once: it picks the word and its parity for the whole call.
    const std::uint64_t bar = barIndex();
    if (bar >= titleBar)
    {
        m_state = Title;
        return;
    }

    sf::Text text = makeSceneText(m_font, characterSize);
    if (!opening::refusalVisible(beatPosition()))
        return;

    const std::string& word = m_refusals[static_cast<std::size_t>(bar)];
    for (int i = 0; i < opening::refusalLetterCount(beatPosition(), bar, word.size()); ++i)
        drawGlyph(m_window, text, glyphX(wordX, i), opening::refusalLineY(bar),
                  narrowGlyph(word[static_cast<std::size_t>(i)]));
}
