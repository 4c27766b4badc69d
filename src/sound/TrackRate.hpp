// The rate the tracks are made at: the synthesiser renders them at it, and every player opens its output at it.
// Nothing but the number, so the synthesiser, built on its own, can take it.
#pragma once

namespace sound
{

inline constexpr unsigned int trackSampleRate = 44100;

} // namespace sound
