// The intro's run after the prompt: window, media, and the three-step frame loop.
#include "intro/Run.hpp"

#include "app/Intro.hpp"
#include "intro/LibraryLog.hpp"
#include "platform/Report.hpp"

namespace
{
int fail(const char* cause)
{
    library_log::release();
    platform::reportFailure("%s", cause);
    return 1;
}

// The library would report each failing OpenAL call of every frame; one line of its reason is enough.
int failWithoutAudio()
{
    library_log::keepReasonOnly();
    platform::reportFailure("no audio output device");
    return 1;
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
    }
    return 0;
}
