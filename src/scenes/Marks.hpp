// The marks at which the show moves on to its next scene, together, in the music's own units.
#pragma once

#include <cstdint>

namespace marks
{
// Jingle seconds: the question gives way to the refusals, and the soundtrack takes over from the jingle.
inline constexpr float handOver = 4.0f;
// Soundtrack bars of four beats: the title follows the fourth refusal word.
inline constexpr std::uint64_t titleBar = 4;
// Soundtrack beats.
inline constexpr float scroller = 48.f;
inline constexpr float rasterBars = 51.5f;
inline constexpr float greetings = 53.5f;
// The invitation follows the greetings when the soundtrack has played to its end.
} // namespace marks
