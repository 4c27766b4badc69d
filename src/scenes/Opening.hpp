// The opening scenes' choreography as pure functions of the music clock: what shows, where, in which colour.
// Each is defined in its scene's file, beside the numbers it uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace opening
{

// Question (Question.cpp): the jingle step, held at the last step; the letters it allows; the fade.
std::int32_t jingleStep(float jingleTime);
std::int32_t questionLetterCount(float jingleTime, std::size_t questionLength);
// Opacity of the fading question; 255 when the fade starts, 0 once less than one step of 255 is left.
std::uint8_t questionAlpha(float jingleTime);
// The answer: how far it has risen (never below its resting line), where it stands, which text it shows.
std::int32_t answerRiseAt(float beatPosition);
float answerY(float beatPosition);
const std::string& answerString(float beatPosition, const std::string& answer, const std::string& answerQuery);

// Refusals (Refusals.cpp): whether the bar's word shows, how many letters (zero or below: none), its line.
bool refusalVisible(float beatPosition);
std::int32_t refusalLetterCount(float beatPosition, std::uint64_t bar, std::size_t wordLength);
float refusalLineY(std::uint64_t bar);

// Title and date (Title.cpp): letters shown and whole-degree hues (truncated toward zero, may be negative).
std::int32_t titleLetterCount(float beatPosition, std::size_t titleLength);
std::int32_t fixedTitleHue(std::int32_t index);
std::int32_t runningTitleHue(std::int32_t index, float beatPosition);
std::int32_t dateCharacterCount(float beatPosition, std::size_t dateLength);
std::int32_t dateHue(std::int32_t index, float beatPosition);

} // namespace opening
