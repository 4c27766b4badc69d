// The intro's sounds in a browser: each track a stream that the page's Worker synthesises ahead of the music
// and sends straight to the page's player (an audio worklet), so no block waits on the page's thread. Same
// operations and meaning as sf::SoundBuffer and sf::Sound, as far as the intro uses them.
#pragma once

#include "contract/Contract.hpp"
#include "gfx/System.hpp"
#include "sound/Buffer.hpp"

#include <cstddef>

namespace sound
{

class Sound;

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

// True once a playing stream reached samples the Worker had not made yet: the show would stutter from here on.
bool streamFellBehind();

// True while the page's Worker must catch up with the music: what it has made comes too near what plays, so the
// audio context is held until enough is made to play on to the end.
bool musicCatchingUp();

// A track's stream in the page's player.
class SoundBuffer : public BufferBase<Sound>
{
  public:
    SoundBuffer() = default;
    ~SoundBuffer();

    // Takes a stream of the page's player. Without a context, or for no stream, returns false and leaves the
    // buffer as it was.
    bool loadFromStream(const contract::Stream& stream);

  private:
    friend class Sound;

    void release();

    int m_stream = -1; // the player's stream, -1 for none
};

// One playing of a stream, its offset read from the audio context's clock. Without a context it does nothing:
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

    int m_source = 0; // the player's playing of the stream, 0 for none
    mutable Status m_status = Stopped;
    double m_startedAt = 0.0;  // context time of the track's first sample, while playing
    double m_heldOffset = 0.0; // where a paused sound stands, or where a stopped one's next play begins
};

} // namespace sound
