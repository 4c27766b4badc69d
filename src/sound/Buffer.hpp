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

// A whole track's shape as sf::SoundBuffer reports it, and the sounds bound to it (BoundSound binds and leaves);
// the buffer calls each one's resetBuffer() when it goes.
template <typename Sound> class BufferBase
{
  public:
    BufferBase(const BufferBase&) = delete;
    BufferBase& operator=(const BufferBase&) = delete;

    std::uint64_t getSampleCount() const { return m_sampleCount; }
    unsigned int getSampleRate() const { return m_sampleRate; }
    unsigned int getChannelCount() const { return m_channelCount; }
    gfx::Time getDuration() const { return m_duration; }

    void bind(SoundSource& sound) const { m_sounds.insert(&sound); }
    void unbind(SoundSource& sound) const { m_sounds.erase(&sound); }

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
        for (SoundSource* sound : std::exchange(m_sounds, {}))
            static_cast<Sound*>(sound)->resetBuffer();
    }

    // Sounds of the old samples stop and stay bound to the new ones, as with SFML.
    void stopSounds()
    {
        for (SoundSource* sound : m_sounds)
            static_cast<Sound*>(sound)->stop();
    }

  private:
    std::uint64_t m_sampleCount = 0;
    unsigned int m_sampleRate = 0;
    unsigned int m_channelCount = 0;
    gfx::Time m_duration;
    mutable std::set<SoundSource*> m_sounds;
};

// A sound's side of the binding: the buffer it plays, which it leaves when it takes another or goes. Every sound of
// ours then plays as OpenAL's do: play() from the start, from where it was paused or from an offset set while
// stopped, and a playing sound restarts; setPlayingOffset() moves a playing or paused sound, a stopped one starts
// there at its next play, and an offset past the end is refused; a played-out sound reads Stopped at offset 0.
template <typename Buffer> class BoundSound : public SoundSource
{
  public:
    BoundSound(const BoundSound&) = delete;
    BoundSound& operator=(const BoundSound&) = delete;

    const Buffer* getBuffer() const { return m_buffer; }

  protected:
    BoundSound() = default;
    ~BoundSound() { bindTo(nullptr); }

    // Leaves the buffer it had and joins this one, or none.
    void bindTo(const Buffer* buffer)
    {
        if (m_buffer != nullptr)
            m_buffer->unbind(*this);
        m_buffer = buffer;
        if (buffer != nullptr)
            buffer->bind(*this);
    }

    const Buffer* m_buffer = nullptr;
};

} // namespace sound
