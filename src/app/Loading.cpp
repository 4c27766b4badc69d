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

// A track's bytes decode into its buffer; in a browser the buffer takes the page's stream of it.
bool loadTrack(sound::SoundBuffer& buffer, const media::Track& track)
{
#if defined(__EMSCRIPTEN__)
    return buffer.loadFromStream(track);
#else
    return buffer.loadFromMemory(track.data, track.size);
#endif
}
} // namespace

void Application::loadSoundtrack()
{
    bindSoundtrack(loadTrack(m_musicBuffer, media::assets().soundtrack));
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
    bindJingleAndLoadFont(loadTrack(m_jingleBuffer, media::assets().jingle));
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
