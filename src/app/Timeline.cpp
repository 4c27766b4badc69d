// The live show's timeline: the sounds as they play, the system clock.
#include "app/Timeline.hpp"

LiveTimeline::LiveTimeline(sf::Sound& jingle, sf::Sound& music) : m_jingle(jingle), m_music(music)
{
}

sf::Time LiveTimeline::jingleOffset() const
{
    return m_jingle.getPlayingOffset();
}

sf::Time LiveTimeline::musicOffset() const
{
    return m_music.getPlayingOffset();
}

bool LiveTimeline::musicFinished() const
{
    return m_music.getStatus() == sf::SoundSource::Stopped;
}

void LiveTimeline::startJingle()
{
    m_jingle.play();
}

void LiveTimeline::handOver()
{
    m_jingle.stop();
    m_music.play();
}

std::chrono::system_clock::time_point LiveTimeline::wallClock() const
{
    return std::chrono::system_clock::now();
}
