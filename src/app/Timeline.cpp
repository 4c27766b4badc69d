// The live show's timeline: the sounds as they play, the system clock.
#include "app/Timeline.hpp"

namespace
{
gfx::Time trackLength(const sound::Sound& track)
{
    return track.getBuffer() != nullptr ? track.getBuffer()->getDuration() : gfx::Time::Zero;
}
} // namespace

LiveTimeline::LiveTimeline(sound::Sound& jingle, sound::Sound& music) : m_jingle(jingle), m_music(music)
{
}

bool LiveTimeline::playedOut(const sound::Sound& track, bool started) const
{
    return started && m_audioWorks && track.getStatus() == sound::Sound::Stopped;
}

gfx::Time LiveTimeline::offset(const sound::Sound& track, bool started) const
{
    // Offset before status: a track that ends between the two reads is seen as ended, never as offset 0. Only a
    // zero offset can mean "played out", so the status is asked only then, not at every read of the clock.
    const gfx::Time playing = track.getPlayingOffset();
    if (playing != gfx::Time::Zero)
        return playing;
    return playedOut(track, started) ? trackLength(track) : playing;
}

gfx::Time LiveTimeline::jingleOffset() const
{
    return offset(m_jingle, m_jingleStarted);
}

gfx::Time LiveTimeline::musicOffset() const
{
    return offset(m_music, m_musicStarted);
}

bool LiveTimeline::musicFinished() const
{
    return playedOut(m_music, m_musicStarted);
}

void LiveTimeline::startJingle()
{
    m_jingle.play();
    m_jingleStarted = true;
    // A freshly started track reads "playing" at once; without a device the status is not even read.
    m_audioWorks = audioDeviceOpen() && m_jingle.getStatus() == sound::Sound::Playing;
}

void LiveTimeline::handOver()
{
    m_jingle.stop();
    m_jingleStarted = false;
    m_music.play();
    m_musicStarted = true;
}

std::chrono::system_clock::time_point LiveTimeline::wallClock() const
{
    return std::chrono::system_clock::now();
}

bool LiveTimeline::audioWorks() const
{
    return m_audioWorks;
}

bool LiveTimeline::audioDeviceOpen()
{
    return sound::deviceOpen();
}
