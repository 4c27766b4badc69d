// The intro's sounds for a program that plays none (the capture): tracks decoded by libFLAC into memory, sounds
// that play nowhere. No audio library is linked and no device is opened.
#pragma once

#include "gfx/System.hpp"
#include "sound/SampleBuffer.hpp"

#include <cstddef>

namespace sound
{

class Sound;

class SoundBuffer : public SampleBuffer<Sound>
{
  public:
    SoundBuffer() = default;
    ~SoundBuffer();

    // Decodes a whole FLAC stream of 16-bit samples at any rate. A broken stream, or any other sample size,
    // returns false and leaves the buffer as it was.
    bool loadFromMemory(const void* data, std::size_t sizeInBytes);
};

// A sound with no device to play on: it reads as SFML's and our player's sounds do without one, stopped at
// offset 0 whatever it is told.
class Sound : public BoundSound<SoundBuffer>
{
  public:
    void setBuffer(const SoundBuffer& buffer) { bindTo(&buffer); }

    void play() {}
    void pause() {}
    void stop() {}
    Status getStatus() const { return Stopped; }
    gfx::Time getPlayingOffset() const { return gfx::Time::Zero; }
    void setPlayingOffset(gfx::Time) {}

  private:
    friend class BufferBase<Sound>;

    void resetBuffer() { bindTo(nullptr); }
};

} // namespace sound
