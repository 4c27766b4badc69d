// A whole FLAC stream decoded from memory by libFLAC, for our player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound
{

struct DecodedFlac
{
    std::vector<std::int16_t> samples; // interleaved
    unsigned int sampleRate = 0;
    unsigned int channelCount = 0;
};

// False for anything but a complete, intact stream of 16-bit samples whose header gives its length (SFML
// refuses a stream without one too). The output is written only on success.
bool decodeFlac(const void* data, std::size_t size, DecodedFlac& out);

} // namespace sound
