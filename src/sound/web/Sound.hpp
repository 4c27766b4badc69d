// The intro's sounds in a browser: each track decoded by libFLAC and handed to Web Audio whole, as one buffer
// played by a buffer source, so no block can drop while the page's thread is busy. Same operations and meaning
// as sf::SoundBuffer and sf::Sound, as far as the intro uses them.
#pragma once

#include "gfx/System.hpp"
#include "sound/Buffer.hpp"

#include <cstddef>

namespace sound
{

class Sound;

// Decodes a FLAC stream now, so a later SoundBuffer::loadFromMemory of the same bytes only hands the samples to
// the audio context: the decoding is done behind the prompt, not inside the visitor's click. The samples are
// kept for the page's life (loadFromMemory keeps what it decodes too).
void decodeAhead(const void* data, std::size_t sizeInBytes);

// The page's audio context: running; suspended or interrupted (a call, an app switch, a hidden tab); closed or
// none.
enum class ContextState
{
    Running = 0,
    Suspended = 1,
    Closed = 2
};
ContextState contextState();

// Asks a waiting context to run again, without a gesture: enough where the visitor has let the page play before.
void resumeContext();

// A whole track in the page's audio context.
class SoundBuffer : public BufferBase<Sound>
{
  public:
    SoundBuffer() = default;
    ~SoundBuffer();

    // Decodes a whole FLAC stream of 16-bit samples into the audio context. Without a context, or for a broken
    // stream, returns false and leaves the buffer as it was.
    bool loadFromMemory(const void* data, std::size_t sizeInBytes);

  private:
    friend class Sound;

    void release();

    int m_handle = 0; // the context's buffer, 0 for none
};

// One playing of a buffer, its offset read from the audio context's clock. Without a context it does nothing:
// status Stopped, offset 0, as SFML without a device.
class Sound : public BoundSound<SoundBuffer>
{
  public:
    Sound() = default;
    ~Sound();

    void setBuffer(const SoundBuffer& buffer);

    void play();
    void pause();
    void stop();
    Status getStatus() const;

    gfx::Time getPlayingOffset() const;
    void setPlayingOffset(gfx::Time timeOffset);

  private:
    friend class BufferBase<Sound>;

    void startAt(double offsetSeconds);
    void silence();
    // A playing sound whose end the context's clock has passed becomes Stopped.
    void noticeEnd() const;
    void resetBuffer();

    int m_source = 0; // the context's buffer source while playing, 0 for none
    mutable Status m_status = Stopped;
    double m_startedAt = 0.0;  // context time of the track's first sample, while playing
    double m_heldOffset = 0.0; // where a paused sound stands, or where a stopped one's next play begins
};

} // namespace sound
