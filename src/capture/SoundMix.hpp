// The capture's sound: each frame's samples taken from the intro's own decoded tracks, from the one playing.
#pragma once

#include "capture/CaptureTimeline.hpp"
#include "sound/Sound.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace capture
{

// A track's interleaved samples, as a buffer holds them.
struct Track
{
    const std::int16_t* samples = nullptr;
    std::int64_t frames = 0;
    unsigned int channels = 0;
    unsigned int rate = 0;
};

class SoundMix
{
  public:
    // Takes the two loaded buffers, which must outlive the mix; false, with the reason, if they are not what a
    // capture writes.
    bool load(const sound::SoundBuffer& jingle, const sound::SoundBuffer& soundtrack, std::string& error);

    // Output samples [from, to) as the timeline has started the sounds: interleaved, silence where none plays.
    void mix(const CaptureTimeline& timeline, std::int64_t from, std::int64_t to, std::vector<std::int16_t>& out) const;

    const Track& music() const { return m_music; }

  private:
    Track m_jingle;
    Track m_music;
};

} // namespace capture
