// The intro's run after the prompt: window, media, and the three-step frame loop.
#include "intro/Run.hpp"

#include "app/Intro.hpp"
#include "intro/LibraryLog.hpp"
#include "intro/ShowWatch.hpp"
#include "intro/StallWatch.hpp"
#include "platform/Report.hpp"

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

// Closing a device that takes no samples would wait for ever on its mixing thread, stuck writing to an
// output that never drains: leave without closing it.
[[noreturn]] void leaveStalledDevice(Intro& intro, int status)
{
    intro.m_window.close();
    std::fflush(stderr);
    std::_Exit(status);
}

// One look per frame at the track that should be moving; true once the device has stopped taking samples.
bool deviceStopped(Intro& intro, StallWatch& watch, const gfx::Clock& clock)
{
    switch (lookAtPlayingTrack(intro, watch, clock.getElapsedTime()))
    {
    case StallWatch::Fine: return false;
    case StallWatch::NeverPlayed: leaveStalledDevice(intro, failWithoutAudio("the audio output device plays nothing"));
    case StallWatch::Stopped: goOnWithoutSound(intro); return true;
    }
    return false;
}
} // namespace

int runIntro(Intro& intro, bool fullscreen)
{
    // The intro's sounds exist, so the library has tried its device: without one, no window opens.
    if (!LiveTimeline::audioDeviceOpen())
        return failWithoutAudio();

    intro.setTitle(texts::windowTitle);
    intro.start(fullscreen);
    if (!intro.m_window.isOpen())
        return fail("cannot create the window");
    intro.loadJingleAndFont();
    if (intro.m_state == Stopped)
    {
        library_log::release();
        return 1; // the loading step has said which asset failed
    }

    bool firstFrame = true;
    StallWatch stallWatch;
    bool deviceStalled = false;
    gfx::Clock frameClock;
    while (intro.isRunning())
    {
        intro.handleEvents();
        intro.render();
        intro.present();
        // The first frame started the jingle. A jingle that does not play leaves the clock standing: end
        // before the question's first letter rather than show a frozen intro.
        if (firstFrame && !intro.m_liveTimeline.audioWorks())
            return failWithoutAudio();
        if (firstFrame)
            library_log::release();
        firstFrame = false;
        if (!deviceStalled)
            deviceStalled = deviceStopped(intro, stallWatch, frameClock);
    }
    if (deviceStalled)
        leaveStalledDevice(intro, 0);
    return 0;
}
