// Our player of the intro's sounds over SDL2's audio, with the FLAC decoded by libFLAC: where SFML's audio
// cannot be built. Same operations and meaning as sf::SoundBuffer and sf::Sound, as far as the intro uses them.
#pragma once

#include "gfx/System.hpp"
#include "sound/SampleBuffer.hpp"

#include <cstddef>
#include <cstdint>

namespace sound
{

class Sound;
struct Device;

// A whole track decoded into memory, played by any number of sounds.
class SoundBuffer : public SampleBuffer<Sound>
{
  public:
    SoundBuffer();
    ~SoundBuffer();

    // Decodes a whole FLAC stream of 16-bit samples, mono or stereo, at the device's rate. Anything else, or a
    // broken stream, returns false and leaves the buffer as it was.
    bool loadFromMemory(const void* data, std::size_t sizeInBytes);

  private:
    friend class Sound;
    friend struct Device;
    friend bool loadDecoded(SoundBuffer& buffer, DecodedFlac& track);
};

// One playing of a buffer. Without an audio device it does nothing: status Stopped, offset 0, as SFML.
class Sound : public BoundSound<SoundBuffer>
{
  public:
    Sound();
    ~Sound();

    void setBuffer(const SoundBuffer& buffer);

    void play();
    void pause();
    void stop();
    Status getStatus() const;

    // The frames the device has taken, so it moves in steps of one device buffer; 0 once stopped or played out.
    gfx::Time getPlayingOffset() const;
    void setPlayingOffset(gfx::Time timeOffset);

  private:
    friend class BufferBase<Sound>;
    friend struct Device;

    // The buffer goes or changes: stopped and unbound.
    void resetBuffer();

    // Shared with the device's callback, as is m_buffer: read and written only under the device's lock.
    Status m_status = Stopped;
    std::uint64_t m_frame = 0;      // the next frame the device takes
    std::uint64_t m_startFrame = 0; // where a stopped sound's next play begins
};

} // namespace sound
