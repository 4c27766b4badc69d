// A buffer that holds its whole track in memory, decoded by libFLAC: our SDL2 player's and the silent one's.
#pragma once

#include "sound/Buffer.hpp"
#include "sound/FlacDecode.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound
{

// Decodes a whole FLAC stream of 16-bit samples; says why on SFML's error stream when it cannot, as
// sf::SoundBuffer does. The track is written only on success.
bool decodeTrack(const void* data, std::size_t sizeInBytes, DecodedFlac& track);

// Interleaved signed 16-bit samples, as sf::SoundBuffer holds them.
template <typename Sound> class SampleBuffer : public BufferBase<Sound>
{
  public:
    const std::int16_t* getSamples() const { return m_samples.empty() ? nullptr : m_samples.data(); }

  protected:
    // The decoded track becomes this buffer's; what it held goes back in the track.
    void adopt(DecodedFlac& track)
    {
        m_samples.swap(track.samples);
        this->setShape(m_samples.size(), track.sampleRate, track.channelCount);
    }

    std::vector<std::int16_t> m_samples;
};

} // namespace sound
