// The question "Imbra?" typed out on the jingle, the answer, and the hand-off to the soundtrack.
#include "app/Intro.hpp"
#include "scenes/Opening.hpp"
#include "scenes/Toolkit.hpp"

namespace
{
// Marks in jingle seconds.
constexpr float answerFrom = 1.5f;
constexpr float fadeFrom = 3.0f;
constexpr float handOff = 4.0f;

// Layout in logical units.
constexpr unsigned int characterSize = 30;
constexpr int questionX = 100;
constexpr float questionY = 200.f;
constexpr float answerX = 630.f;
} // namespace

void Intro::drawQuestion()
{
    if (m_state < Refusals && jingleTime() >= handOff)
    {
        m_state = Refusals;
        m_jingle.stop();
        m_music.play();
    }

    sf::Text text = makeSceneText(m_font, characterSize);

    // The count is asked again before each letter, so a letter due during the loop still shows.
    if (m_state < Refusals)
    {
        for (int i = 0; i < opening::questionLetterCount(jingleTime(), m_question.size()); ++i)
        {
            if (jingleTime() >= fadeFrom)
                text.setFillColor(sf::Color(255, 255, 255, opening::questionAlpha(jingleTime())));
            else
                text.setFillColor(sf::Color::White);
            drawGlyph(m_window, text, glyphX(questionX, i), questionY,
                      narrowGlyph(m_question[static_cast<std::size_t>(i)]));
        }
    }

    if (m_state >= Refusals || jingleTime() >= answerFrom)
    {
        text.setFillColor(sf::Color::White);
        const bool rising = m_state >= Refusals || jingleTime() >= handOff;
        const float y = rising ? opening::answerY(beatPosition()) : static_cast<float>(opening::answerRestY);
        drawString(m_window, text, answerX, y,
                   narrowString(opening::answerString(beatPosition(), m_answer, m_answerQuery)));
    }
}
