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
    bindSoundtrack(m_musicBuffer.loadFromMemory(track.data, track.size));
}

void Application::bindSoundtrack(bool loaded)
{
    if (loaded)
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
    bindJingleAndLoadFont(m_jingleBuffer.loadFromMemory(jingle.data, jingle.size));
}

void Intro::bindJingleAndLoadFont(bool loaded)
{
    if (!loaded)
    {
        reportUndecodable("jingle");
        m_state = Stopped;
        return;
    }
    m_jingle.setBuffer(m_jingleBuffer);
    // A font that fails still leaves a working show with sound and bars, so it does not end the run.
    const media::Blob& font = media::assets().font;
    m_font.loadFromMemory(font.data, font.size);
}
