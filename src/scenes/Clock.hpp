// The music clock's arithmetic, as pure functions of a playing offset.
#pragma once

#include <cstdint>

namespace clock_math
{

// Product and quotient each in single precision, in this order, so marks fire where the music says.
inline float beatPositionAt(float seconds, std::int16_t bpm)
{
    const float product = seconds * static_cast<float>(bpm);
    return product / 60.f;
}

// Whole four-beat bars played.
inline std::uint64_t barIndexAt(float beatPosition)
{
    return static_cast<std::uint64_t>(static_cast<double>(beatPosition) * 0.25);
}

} // namespace clock_math
