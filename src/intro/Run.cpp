// The intro's run after the prompt: window, media, and the three-step frame loop.
#include "intro/Run.hpp"

#include "app/Intro.hpp"
#include "intro/LibraryLog.hpp"
#include "media/Assets.hpp"
#include "platform/Memory.hpp"
#include "platform/Report.hpp"
#include "show/FrameStep.hpp"
#include "show/SoundWatch.hpp"
#include "sound/Decoded.hpp"

#include <cstdio>
#include <cstdlib>

namespace
{
int fail(const char* cause)
{
    library_log::release();
    platform::reportFailure("%s", cause);
    return 1;
}

// The library would report each failing OpenAL call of every frame; one line of its reason is enough.
int failWithoutAudio(const char* cause = "no audio output device")
{
    library_log::keepReasonOnly();
    platform::reportFailure("%s", cause);
    return 1;
}

// A failure found with the window open: the window goes first, so the report (a message box on Windows) is not
// hidden behind it or shown over a fullscreen picture.
int closeAndFailWithoutAudio(Intro& intro, const char* cause = "no audio output device")
{
    intro.m_window.close();
    return failWithoutAudio(cause);
}

// Closing a device that takes no samples would wait for ever on its mixing thread, stuck writing to an
// output that never drains: leave without closing it. With a cause, the run failed and reports it.
[[noreturn]] void leaveStalledDevice(Intro& intro, const char* cause = nullptr)
{
    const int status = cause ? closeAndFailWithoutAudio(intro, cause) : 0;
    intro.m_window.close();
    std::fflush(stderr);
    std::_Exit(status);
}

// Decoded, the tracks' FLAC bytes are never read again; SFML's copy of the samples neither, since OpenAL plays
// from a copy of its own (our SDL2 player plays from that one). About 12 MB of the run's peak.
void releaseDecodedTracks(Intro& intro)
{
    discardPages(media::assets().jingle.data, media::assets().jingle.size);
    discardPages(media::assets().soundtrack.data, media::assets().soundtrack.size);
#if defined(VIMBRA_SDL_SOUND)
    static_cast<void>(intro);
#else
    for (const sound::SoundBuffer* buffer : {&intro.m_jingleBuffer, &intro.m_musicBuffer})
        discardPages(buffer->getSamples(), buffer->getSampleCount() * sizeof(*buffer->getSamples()));
#endif
}
// A software OpenGL driver compiles the code for each kind of drawing on its first use: the raster bars' first
// frame, the show's first filled shapes, would wait for it. A shape in the window's black, once, compiles it
// before the show (the first frame draws over the undefined buffer the black frame's swap left anyway).
void warmUpShapes(Intro& intro)
{
    gfx::Rectangle shape(gfx::Vector2f(1.f, 1.f));
    shape.setFillColor(gfx::Color::Black);
    intro.m_window.draw(shape, gfx::RenderStates::Default);
}
} // namespace

EarlyMedia decodeMediaEarly()
{
    const media::Blob& soundtrack = media::assets().soundtrack;
    const media::Blob& jingle = media::assets().jingle;
    EarlyMedia early;
    // Both, whatever the first gave: the loading steps report them in their order.
    early.soundtrackDecoded = sound::decodeAhead(soundtrack.data, soundtrack.size, early.soundtrack);
    early.jingleDecoded = sound::decodeAhead(jingle.data, jingle.size, early.jingle);
    return early;
}

int runIntro(Intro& intro, bool fullscreen, EarlyMedia* early)
{
    // The intro's sounds exist, so the library has tried its device: without one, no window opens.
    if (!LiveTimeline::audioDeviceOpen())
        return failWithoutAudio();
    const bool mediaDecoded = early != nullptr;
    if (early)
    {
        intro.bindSoundtrack(early->soundtrackDecoded && sound::loadDecoded(intro.m_musicBuffer, early->soundtrack));
        intro.bindJingleAndLoadFont(early->jingleDecoded && sound::loadDecoded(intro.m_jingleBuffer, early->jingle));
        releaseDecodedTracks(intro);
    }
    // Decoded early, a show that cannot run opens no window; the loading step has said which asset failed.
    if (mediaDecoded && intro.m_state == Stopped)
    {
        library_log::release();
        return 1;
    }

    intro.setTitle(texts::windowTitle);
    if (mediaDecoded)
    {
        intro.m_fullscreen = fullscreen;
        intro.createWindow(fullscreen);
    }
    else
        intro.start(fullscreen);
    if (!intro.m_window.isOpen())
        return fail("cannot create the window");
    warmUpShapes(intro);
    if (!mediaDecoded)
    {
        intro.loadJingleAndFont();
        releaseDecodedTracks(intro);
    }
    if (intro.m_state == Stopped)
    {
        library_log::release();
        return 1; // the loading step has said which asset failed
    }

    show::FrameStep frame(intro);
    show::SoundWatch watch(intro);
    gfx::Clock frameClock;
    bool libraryLogHeld = true;
    for (;;)
    {
        const bool running = frame.step();
        const show::FrameVerdict verdict = watch.judge(running, frameClock.getElapsedTime());
        if (verdict == show::FrameVerdict::AudioNeverStarted)
            return closeAndFailWithoutAudio(intro);
        // Past the device check, what the library says goes out as it comes.
        if (libraryLogHeld)
            library_log::release();
        libraryLogHeld = false;
        switch (verdict)
        {
        case show::FrameVerdict::DevicePlaysNothing: leaveStalledDevice(intro, "the audio output device plays nothing");
        case show::FrameVerdict::EndedWithoutSound: leaveStalledDevice(intro);
        case show::FrameVerdict::Ended: return 0;
        default: break;
        }
    }
}
