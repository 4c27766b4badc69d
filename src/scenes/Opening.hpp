// The opening scenes' choreography as pure functions of the music clock: what shows, where, in which colour.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace opening
{

// Question: typed on the jingle, four steps per beat at 140 beats per minute.
inline constexpr std::array<std::int32_t, 16> questionLetterCounts = {1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 6, 7, 7, 8, 8};
inline constexpr float jingleStepsPerBeat = 4.f;
inline constexpr float jingleTempo = 140.f;
inline constexpr std::int32_t highestJingleStep = 15;
inline constexpr float fadeEnd = 4.0f; // jingle seconds; the fade starts a second earlier
inline constexpr std::int32_t answerRestY = 260;
inline constexpr double answerRise = 300.0; // units per ten beats
inline constexpr double answerRiseBeats = 10.0;

// Refusals: one word per four-beat bar, hidden in the bar's last half beat.
inline constexpr double barBeats = 4.0;
inline constexpr double refusalVisibleUntil = 3.5;    // beat within the bar, inclusive
inline constexpr std::uint64_t refusalFirstLine = 15; // lines of 20 units: the first word stands at y 300
inline constexpr std::uint64_t refusalLineStep = 20;

// Title and date: one title letter per beat from beat 16, one date character per half beat from beat 32.
inline constexpr std::int32_t titleBeatsBefore = 15;
inline constexpr double dateCountOrigin = 32.0; // beat of the first date character
inline constexpr double dateCharactersPerBeat = 2.0;
inline constexpr double hueGlyphStep = 10.0; // the sine advances a tenth per glyph
inline constexpr double hueScale = 360.0;
inline constexpr double dateHueOffset = 7.0; // the date continues the title's rainbow

// The jingle step, multiplied and divided in single precision in this order, held at the last step.
inline std::int32_t jingleStep(float jingleTime)
{
    const float steps = jingleTime * jingleStepsPerBeat * jingleTempo / 60.f;
    // Compared before converting, so a long-running jingle cannot overflow the integer.
    if (steps >= static_cast<float>(highestJingleStep))
        return highestJingleStep;
    return static_cast<std::int32_t>(steps);
}

inline std::int32_t questionLetterCount(float jingleTime, std::size_t questionLength)
{
    const std::int32_t allowed = questionLetterCounts[static_cast<std::size_t>(jingleStep(jingleTime))];
    return std::min(allowed, static_cast<std::int32_t>(questionLength));
}

// Opacity of the fading question; 255 when the fade starts, 0 once less than one step of 255 is left.
inline std::uint8_t questionAlpha(float jingleTime)
{
    const std::int32_t alpha = static_cast<std::int32_t>((fadeEnd - jingleTime) * 255.f);
    return static_cast<std::uint8_t>(std::clamp(alpha, 0, 255));
}

// How far the answer has risen; it never sinks below its resting line.
inline std::int32_t answerRiseAt(float beatPosition)
{
    const std::int32_t rise =
        static_cast<std::int32_t>(static_cast<double>(beatPosition) / answerRiseBeats * answerRise);
    return std::max(rise, 0);
}

inline float answerY(float beatPosition)
{
    return static_cast<float>(answerRestY - answerRiseAt(beatPosition));
}

// The answer turns into a question as soon as the soundtrack has moved.
inline const std::string& answerString(float beatPosition, const std::string& answer, const std::string& answerQuery)
{
    return beatPosition > 0.f ? answerQuery : answer;
}

inline bool refusalVisible(float beatPosition)
{
    return std::fmod(static_cast<double>(beatPosition), barBeats) <= refusalVisibleUntil;
}

// Even bars type a letter per beat; odd bars start a beat late and type a letter per half beat.
// Zero or below shows nothing.
inline std::int32_t refusalLetterCount(float beatPosition, std::uint64_t bar, std::size_t wordLength)
{
    std::int32_t count = 0;
    if (bar % 2 == 0)
        count = static_cast<std::int32_t>(beatPosition) % 4 + 1;
    else
        count = static_cast<std::int32_t>(static_cast<double>(beatPosition) * 2.0) % 8 - 1;
    return std::min(count, static_cast<std::int32_t>(wordLength));
}

inline float refusalLineY(std::uint64_t bar)
{
    return static_cast<float>((bar + refusalFirstLine) * refusalLineStep);
}

inline std::int32_t titleLetterCount(float beatPosition, std::size_t titleLength)
{
    return std::min(static_cast<std::int32_t>(beatPosition) - titleBeatsBefore, static_cast<std::int32_t>(titleLength));
}

// A whole-degree hue from a sine; truncated toward zero, so it may be negative.
inline std::int32_t sineHue(double phase)
{
    return static_cast<std::int32_t>(std::sin(phase) * hueScale);
}

inline std::int32_t fixedTitleHue(std::int32_t index)
{
    return sineHue(static_cast<double>(index) / hueGlyphStep);
}

inline std::int32_t runningTitleHue(std::int32_t index, float beatPosition)
{
    return sineHue(static_cast<double>(index) / hueGlyphStep + static_cast<double>(beatPosition));
}

inline std::int32_t dateCharacterCount(float beatPosition, std::size_t dateLength)
{
    const std::int32_t halfBeats =
        static_cast<std::int32_t>((static_cast<double>(beatPosition) - dateCountOrigin) * dateCharactersPerBeat);
    return std::min(1 + halfBeats, static_cast<std::int32_t>(dateLength));
}

inline std::int32_t dateHue(std::int32_t index, float beatPosition)
{
    return sineHue((static_cast<double>(index) + dateHueOffset) / hueGlyphStep + static_cast<double>(beatPosition));
}

} // namespace opening
