// What our sound backends share with SFML's sounds and with each other: the statuses, a track's shape and
// length, and the sounds bound to a buffer.
#pragma once

#include "gfx/System.hpp"

#include <cstdint>
#include <set>
#include <utility>

namespace sound
{

// sf::SoundSource's statuses, so the intro reads every backend's sounds as SFML's.
class SoundSource
{
  public:
    enum Status
    {
        Stopped,
        Paused,
        Playing
    };
};

// SFML's arithmetic, so the length the timeline falls back on is the same on every platform.
inline gfx::Time trackDuration(std::uint64_t sampleCount, unsigned int sampleRate, unsigned int channelCount)
{
    if (sampleRate == 0 || channelCount == 0)
        return gfx::Time::Zero;
    return gfx::seconds(static_cast<float>(sampleCount) / sampleRate / channelCount);
}

// A whole track's shape as sf::SoundBuffer reports it, and the sounds bound to it. A sound binds itself in
// setBuffer and leaves in its destructor; the buffer calls each one's resetBuffer() when it goes.
template <typename Sound> class BufferBase
{
  public:
    BufferBase(const BufferBase&) = delete;
    BufferBase& operator=(const BufferBase&) = delete;

    std::uint64_t getSampleCount() const { return m_sampleCount; }
    unsigned int getSampleRate() const { return m_sampleRate; }
    unsigned int getChannelCount() const { return m_channelCount; }
    gfx::Time getDuration() const { return m_duration; }

    void bind(Sound& sound) const { m_sounds.insert(&sound); }
    void unbind(Sound& sound) const { m_sounds.erase(&sound); }

  protected:
    BufferBase() = default;
    ~BufferBase() = default;

    void setShape(std::uint64_t sampleCount, unsigned int sampleRate, unsigned int channelCount)
    {
        m_sampleCount = sampleCount;
        m_sampleRate = sampleRate;
        m_channelCount = channelCount;
        m_duration = trackDuration(sampleCount, sampleRate, channelCount);
    }

    std::uint64_t frameCount() const { return m_channelCount == 0 ? 0 : m_sampleCount / m_channelCount; }

    // Taken whole first: a sound leaves the set as it resets.
    void resetSounds()
    {
        for (Sound* sound : std::exchange(m_sounds, {}))
            sound->resetBuffer();
    }

    // Sounds of the old samples stop and stay bound to the new ones, as with SFML.
    void stopSounds()
    {
        for (Sound* sound : m_sounds)
            sound->stop();
    }

  private:
    std::uint64_t m_sampleCount = 0;
    unsigned int m_sampleRate = 0;
    unsigned int m_channelCount = 0;
    gfx::Time m_duration;
    mutable std::set<Sound*> m_sounds;
};

} // namespace sound
