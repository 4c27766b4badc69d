// The intro's sounds for a program that plays none (the capture): tracks decoded by libFLAC into memory, sounds
// that play nowhere. No audio library is linked and no device is opened.
#pragma once

#include "gfx/System.hpp"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace sound
{

class SilentSound;

// A whole track decoded into memory: interleaved signed 16-bit samples, as sf::SoundBuffer holds them.
class SilentSoundBuffer
{
  public:
    SilentSoundBuffer() = default;
    ~SilentSoundBuffer();
    SilentSoundBuffer(const SilentSoundBuffer&) = delete;
    SilentSoundBuffer& operator=(const SilentSoundBuffer&) = delete;

    // Decodes a whole FLAC stream of 16-bit samples at any rate. A broken stream, or any other sample size,
    // returns false and leaves the buffer as it was.
    bool loadFromMemory(const void* data, std::size_t sizeInBytes);

    const std::int16_t* getSamples() const;
    std::uint64_t getSampleCount() const;
    unsigned int getSampleRate() const;
    unsigned int getChannelCount() const;
    gfx::Time getDuration() const;

  private:
    friend class SilentSound;

    std::vector<std::int16_t> m_samples;
    unsigned int m_sampleRate = 0;
    unsigned int m_channelCount = 0;
    gfx::Time m_duration;
    mutable std::set<SilentSound*> m_sounds; // bound to this buffer; unbound when it goes
};

// A sound with no device to play on: it reads as SFML's and our player's sounds do without one, stopped at
// offset 0 whatever it is told.
class SilentSound
{
  public:
    enum Status
    {
        Stopped,
        Paused,
        Playing
    };

    SilentSound() = default;
    ~SilentSound();
    SilentSound(const SilentSound&) = delete;
    SilentSound& operator=(const SilentSound&) = delete;

    void setBuffer(const SilentSoundBuffer& buffer);
    const SilentSoundBuffer* getBuffer() const;

    void play() {}
    void pause() {}
    void stop() {}
    Status getStatus() const { return Stopped; }
    gfx::Time getPlayingOffset() const { return gfx::Time::Zero; }
    void setPlayingOffset(gfx::Time) {}

  private:
    friend class SilentSoundBuffer;

    const SilentSoundBuffer* m_buffer = nullptr;
};

} // namespace sound
