// The capture's sound: both tracks decoded once, and each frame's samples taken from the one playing.
#pragma once

#include "capture/CaptureTimeline.hpp"
#include "media/Assets.hpp"

#include <SFML/Config.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace capture
{

// A track's interleaved samples. Decoded here rather than taken from the intro's sound buffers: without an
// audio device a buffer cannot even say its own rate, and a capture must not need one.
struct Track
{
    std::vector<sf::Int16> samples;
    unsigned int channels = 0;
    unsigned int rate = 0;
    std::int64_t frames() const { return channels ? static_cast<std::int64_t>(samples.size() / channels) : 0; }
};

class SoundMix
{
  public:
    // Decodes the jingle and the soundtrack; false, with the reason, if they are not what a capture writes.
    bool load(const media::Blob& jingle, const media::Blob& soundtrack, std::string& error);

    // Output samples [from, to) as the timeline has started the sounds: interleaved, silence where none plays.
    void mix(const CaptureTimeline& timeline, std::int64_t from, std::int64_t to, std::vector<sf::Int16>& out) const;

    const Track& music() const { return m_music; }

  private:
    Track m_jingle;
    Track m_music;
};

} // namespace capture
