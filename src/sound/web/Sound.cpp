// The intro's sounds in a browser, played through the page's Web Audio context (made by the page on the
// visitor's click, the gesture a browser asks for before sound).
#if !defined(__EMSCRIPTEN__)
#error "sound/web/Sound.cpp is for the browser; the desktop plays through SFML or our SDL2 player"
#endif

#include "sound/Sound.hpp"

#include <algorithm>

namespace
{
// Plays tracks that live as streams in the page's player, so no samples are held here. A buffer
// keeps a stream's index and shape; a sound keeps the handle of its current playing and the clock
// time that playing counts from. Play and seek start a new playing through startAt, pause and stop
// end it through silence, and status and offset are worked out from the context's clock after
// noticeEnd has looked for the end.
double seconds(gfx::Time time)
{
    return static_cast<double>(time.asMicroseconds()) / 1e6;
}

gfx::Time toTime(double seconds)
{
    return gfx::microseconds(static_cast<std::int64_t>(seconds * 1e6));
}

} // namespace

sound::ContextState sound::contextState()
{
    return static_cast<ContextState>(vimbra_audio_state());
}

void sound::resumeContext()
{
    vimbra_audio_resume();
}

bool sound::streamFellBehind()
{
    return vimbra_audio_fell_behind() != 0;
}

bool sound::musicCatchingUp()
{
    return vimbra_music_catching_up() != 0;
}

// A suspended context counts as open, so a sound can be started while it waits.
bool sound::deviceOpen()
{
    return contextState() != ContextState::Closed;
}

namespace sound
{

SoundBuffer::~SoundBuffer()
{
    release();
}

void SoundBuffer::release()
{
    resetSounds();
    m_stream = -1;
}

bool SoundBuffer::loadFromStream(const contract::Stream& stream)
{
    // Every refusal comes before release, so a failed load keeps the old stream and its bound
    // sounds.
    if (!deviceOpen() || (stream.index != 0 && stream.index != 1) || stream.frames == 0)
        return false;
    release();
    m_stream = stream.index;
    // The shape takes samples over both channels, hence the doubling: 44100 frames are 88200
    // samples.
    setShape(stream.frames * 2, trackSampleRate, 2);
    return true;
}

Sound::~Sound()
{
    silence();
}

void Sound::setBuffer(const SoundBuffer& buffer)
{
    stop();
    bindTo(&buffer);
}

void Sound::resetBuffer()
{
    stop();
    bindTo(nullptr);
}

void Sound::silence()
{
    if (m_source != 0)
        vimbra_audio_stop(m_source);
    m_source = 0;
}

void Sound::startAt(double offsetSeconds)
{
    silence();
    m_source = vimbra_audio_start(m_buffer->m_stream, static_cast<double>(m_buffer->frameCount()),
                                  static_cast<int>(m_buffer->getSampleRate()), offsetSeconds, &m_startedAt);
    m_status = Playing;
}

void Sound::noticeEnd() const
{
    // The clock is read only for a playing sound, which is sure to have a buffer.
    if (m_status == Playing && vimbra_audio_now() - m_startedAt >= seconds(m_buffer->getDuration()))
        m_status = Stopped;
}

void Sound::play()
{
    if (m_buffer == nullptr || m_buffer->m_stream < 0 || !deviceOpen())
        return;
    noticeEnd();
    // Only a sound still playing goes back to zero; otherwise the offset left by pause or
    // setPlayingOffset is used once.
    const double from = m_status == Playing ? 0.0 : m_heldOffset;
    m_heldOffset = 0.0;
    startAt(from);
}

void Sound::pause()
{
    noticeEnd();
    if (m_status != Playing)
        return;
    m_heldOffset = vimbra_audio_now() - m_startedAt;
    silence();
    m_status = Paused;
}

void Sound::stop()
{
    silence();
    m_status = Stopped;
    m_heldOffset = 0.0;
}

Sound::Status Sound::getStatus() const
{
    noticeEnd();
    return m_status;
}

gfx::Time Sound::getPlayingOffset() const
{
    noticeEnd();
    switch (m_status)
    {
    // A track starts a moment after play(): until then it stands at its first sample.
    case Playing: return toTime(std::max(vimbra_audio_now() - m_startedAt, 0.0));
    case Paused: return toTime(m_heldOffset);
    default: return gfx::Time::Zero;
    }
}

void Sound::setPlayingOffset(gfx::Time timeOffset)
{
    if (m_buffer == nullptr || timeOffset > m_buffer->getDuration() || timeOffset < gfx::Time::Zero)
        return;
    noticeEnd();
    // Seeking a playing sound replaces its source at once; a paused or stopped one stays silent
    // until play.
    if (m_status == Playing)
        startAt(seconds(timeOffset));
    else
        m_heldOffset = seconds(timeOffset);
}

} // namespace sound
