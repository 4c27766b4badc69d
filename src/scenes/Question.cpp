// The question "Imbra?" typed out on the jingle, the answer, and the hand-over to the soundtrack.
#include "app/Intro.hpp"
#include "scenes/Marks.hpp"
#include "scenes/Opening.hpp"
#include "scenes/Toolkit.hpp"

#include <algorithm>
#include <array>

namespace
{
// Typed on the jingle, four steps per beat; letters allowed at each step.
constexpr std::array<std::int32_t, 16> questionLetterCounts = {1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 6, 7, 7, 8, 8};
constexpr float jingleStepsPerBeat = 4.f;
constexpr std::int32_t highestJingleStep = 15;

// Marks in jingle seconds: the answer shows, and the question fades out over the last second before the hand-over.
constexpr float answerFrom = 1.5f;
constexpr float fadeFrom = marks::handOver - 1.f;

// The answer rests until the soundtrack moves, then rises 300 units every ten beats.
constexpr std::int32_t answerRestY = 260;
constexpr double answerRise = 300.0;
constexpr double answerRiseBeats = 10.0;

// Layout in logical units.
constexpr unsigned int characterSize = 30;
constexpr int questionX = 100;
constexpr float questionY = 200.f;
constexpr float answerX = 630.f;
} // namespace

std::int32_t opening::jingleStep(float jingleTime)
{
    // Multiplied and divided in single precision in this order.
    const float steps = jingleTime * jingleStepsPerBeat * jingleTempo / 60.f;
    // Compared before converting, so a long-running jingle cannot overflow the integer.
    if (steps >= static_cast<float>(highestJingleStep))
        return highestJingleStep;
    return static_cast<std::int32_t>(steps);
}

std::int32_t opening::questionLetterCount(float jingleTime, std::size_t questionLength)
{
    const std::int32_t allowed = questionLetterCounts[static_cast<std::size_t>(jingleStep(jingleTime))];
    return std::min(allowed, static_cast<std::int32_t>(questionLength));
}

std::uint8_t opening::questionAlpha(float jingleTime)
{
    const std::int32_t alpha = static_cast<std::int32_t>((marks::handOver - jingleTime) * 255.f);
    return static_cast<std::uint8_t>(std::clamp(alpha, 0, 255));
}

std::int32_t opening::answerRiseAt(float beatPosition)
{
    const std::int32_t rise =
        static_cast<std::int32_t>(static_cast<double>(beatPosition) / answerRiseBeats * answerRise);
    return std::max(rise, 0);
}

float opening::answerY(float beatPosition)
{
    return static_cast<float>(answerRestY - answerRiseAt(beatPosition));
}

const std::string& opening::answerString(float beatPosition, const std::string& answer, const std::string& answerQuery)
{
    // The answer turns into a question as soon as the soundtrack has moved.
    return beatPosition > 0.f ? answerQuery : answer;
}

void Intro::drawQuestion()
{
    if (m_state < Refusals && jingleTime() >= marks::handOver)
    {
        m_state = Refusals;
        m_timeline->handOver();
    }

    gfx::Text text = makeSceneText(m_font, characterSize);

    // The count is asked again before each letter, so a letter due during the loop still shows.
    if (m_state < Refusals)
    {
        for (int i = 0; i < opening::questionLetterCount(jingleTime(), m_question.size()); ++i)
        {
            if (jingleTime() >= fadeFrom)
                text.setFillColor(gfx::Color(255, 255, 255, opening::questionAlpha(jingleTime())));
            else
                text.setFillColor(gfx::Color::White);
            drawString(*m_target, text, glyphX(questionX, i), questionY,
                       narrowGlyph(m_question[static_cast<std::size_t>(i)]));
        }
    }

    if (m_state >= Refusals || jingleTime() >= answerFrom)
    {
        text.setFillColor(gfx::Color::White);
        const bool rising = m_state >= Refusals || jingleTime() >= marks::handOver;
        const float y = rising ? opening::answerY(beatPosition()) : static_cast<float>(answerRestY);
        drawString(*m_target, text, answerX, y,
                   narrowString(opening::answerString(beatPosition(), m_answer, m_answerQuery)));
    }
}
