// Decoding the embedded media into the intro's buffers and font.
#include "app/Intro.hpp"
#include "media/Assets.hpp"
#include "platform/Report.hpp"

namespace
{
void reportUndecodable(const char* what)
{
    platform::reportFailure("cannot decode the embedded %s", what);
}
} // namespace

void Application::loadSoundtrack()
{
    const media::Blob& track = media::assets().soundtrack;
    if (m_musicBuffer.loadFromMemory(track.data, track.size))
    {
        m_music.setBuffer(m_musicBuffer);
        return;
    }
    reportUndecodable("soundtrack");
    m_state = Stopped;
}

void Intro::loadJingleAndFont()
{
    const media::Blob& jingle = media::assets().jingle;
    const media::Blob& font = media::assets().font;
    if (!m_jingleBuffer.loadFromMemory(jingle.data, jingle.size))
    {
        reportUndecodable("jingle");
        m_state = Stopped;
        return;
    }
    m_jingle.setBuffer(m_jingleBuffer);
    // A font that fails still leaves a working show with sound and bars, so it does not end the run.
    m_font.loadFromMemory(font.data, font.size);
}
