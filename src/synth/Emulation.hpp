// A tune played through libsidplayfp's reSIDfp as the tracks are made: two 8580s with their filters, PAL, no
// random power-on delay, 44100 Hz stereo, its dither ours.
#pragma once

#include "synth/Dither.hpp"

#include <sidplayfp/SidTune.h>
#include <sidplayfp/builders/residfp.h>
#include <sidplayfp/sidplayfp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace synth
{

class Emulation
{
  public:
    // Throws std::runtime_error when the tune does not load.
    Emulation(const uint8_t* sid, std::size_t size);
    Emulation(const Emulation&) = delete;
    Emulation& operator=(const Emulation&) = delete;

    // The next count frames of the raw stereo stream, interleaved; any count, the library is asked in its own.
    void take(short* out, long count);
    void skip(long count);
    const Dither& dither() const { return m_dither; }

  private:
    void refill();

    Dither m_dither;
    SidTune m_tune;
    ReSIDfpBuilder m_builder;
    sidplayfp m_player; // last, so it goes first: it plays the builder's chips and the tune
    std::vector<short> m_buffer;
    std::size_t m_at = 0, m_end = 0; // shorts
};

// Frames the library is asked for at a time: it overruns its own buffer below about 210.
constexpr long kChunk = 1024;

} // namespace synth
