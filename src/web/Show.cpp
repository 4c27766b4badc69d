// The intro in a browser: the page asks the display mode and starts the show here; the browser's animation
// frames run the frame loop, and the page hears when the show ends.
#if !defined(__EMSCRIPTEN__)
#error "web/Show.cpp is the browser's program; desktops build intro/main.cpp"
#endif

#include "app/Intro.hpp"
#include "platform/PageOpener.hpp"
#include "platform/Report.hpp"
#include "scenes/Finale.hpp"
#include "show/FrameStep.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <memory>

// clang-format off
EM_JS(void, vimbraShowEnded, (), {
    if (Module['showEnded'])
        Module['showEnded']();
});
// clang-format on

namespace
{
// How often a hidden page still steps the show: the browser stops animation frames there while the music plays
// on, and keeps timers to about one a second.
constexpr double hiddenStepMilliseconds = 250.0;

struct Show
{
    Intro intro;
    show::FrameStep frame{intro};
    gfx::Clock frameClock;
    long hiddenTimer = 0;
};

// The one show of the page; a new one is made each time the visitor starts again.
std::unique_ptr<Show> current;

void stopStepping()
{
    emscripten_cancel_main_loop();
    if (current->hiddenTimer != 0)
        emscripten_clear_interval(current->hiddenTimer);
    emscripten_set_visibilitychange_callback(nullptr, false, nullptr);
}

// The show and its sounds go; the page offers the prompt again.
void finish()
{
    stopStepping();
    current.reset();
    vimbraShowEnded();
}

// A show that cannot go on says why in one line, which the page shows instead of the canvas.
void fail(const char* cause)
{
    platform::reportFailure("%s", cause);
    stopStepping();
    current.reset();
}

void step()
{
    switch (current->frame.step(current->frameClock.getElapsedTime()))
    {
    case show::FrameVerdict::Running: break;
    case show::FrameVerdict::DeviceStopped: break; // the show goes on, silent
    case show::FrameVerdict::AudioNeverStarted: return fail("the browser's audio does not play");
    case show::FrameVerdict::DevicePlaysNothing: return fail("the browser's audio plays nothing");
    case show::FrameVerdict::Ended: return finish();
    }
}

void stepHidden(void*)
{
    if (current)
        step();
}

// A hidden page gets no animation frames but keeps its music: a timer goes on stepping the show, so on return
// it is where the music is and every change of scene has happened in between.
EM_BOOL visibilityChanged(int, const EmscriptenVisibilityChangeEvent* event, void*)
{
    if (!current)
        return EM_FALSE;
    if (event->hidden && current->hiddenTimer == 0)
        current->hiddenTimer = emscripten_set_interval(stepHidden, hiddenStepMilliseconds, nullptr);
    else if (!event->hidden && current->hiddenTimer != 0)
    {
        emscripten_clear_interval(current->hiddenTimer);
        current->hiddenTimer = 0;
    }
    return EM_FALSE;
}
} // namespace

// Called by the page on the visitor's choice, after it made the audio context (and, for full screen, asked the
// browser for it). 0 when the show runs; otherwise the page has been told why not.
extern "C" EMSCRIPTEN_KEEPALIVE int vimbra_start(int fullscreen)
{
    if (current)
        return 0;
    if (!sound::deviceOpen())
    {
        platform::reportFailure("this browser has no audio output for the show");
        return 1;
    }
    current = std::make_unique<Show>();
    Intro& intro = current->intro;
    intro.setTitle(texts::windowTitle);
    intro.start(fullscreen != 0);
    // The browser's full screen leaves by itself when a new tab opens, so F never has to close the window here.
    intro.m_fullscreen = false;
    if (!intro.m_window.isOpen())
    {
        fail("this browser cannot draw the show (no WebGL)");
        return 1;
    }
    intro.loadJingleAndFont();
    if (intro.m_state == Stopped)
    {
        // The loading step has said which asset failed.
        current.reset();
        return 1;
    }
    emscripten_set_visibilitychange_callback(nullptr, false, visibilityChanged);
    emscripten_set_main_loop(step, 0, false);
    return 0;
}

// Ends a running show, as Escape does.
extern "C" EMSCRIPTEN_KEEPALIVE void vimbra_stop()
{
    if (current)
        current->intro.m_window.close();
}

// A click or tap on the canvas, in its own pixels: on the invitation's address line it opens the event page,
// here within the click itself, which is what lets the browser open a tab.
extern "C" EMSCRIPTEN_KEEPALIVE int vimbra_click(float x, float y)
{
    if (!current || current->intro.m_state != Invitation)
        return 0;
    const Intro& intro = current->intro;
    const gfx::FloatRect viewport = intro.m_view.getViewport();
    const gfx::Vector2f size(static_cast<float>(intro.m_window.getSize().x),
                             static_cast<float>(intro.m_window.getSize().y));
    const float logicalX = (x - viewport.left * size.x) / (viewport.width * size.x) * intro.m_view.getSize().x;
    const float logicalY = (y - viewport.top * size.y) / (viewport.height * size.y) * intro.m_view.getSize().y;
    const std::wstring address(texts::eventUrl, texts::eventUrl + std::char_traits<char>::length(texts::eventUrl));
    const gfx::FloatRect box = finale::addressLineBox(intro.m_inviteText, address, intro.m_font);
    if (logicalX < box.left || logicalX >= box.left + box.width || logicalY < box.top ||
        logicalY >= box.top + box.height)
        return 0;
    openPage(texts::eventUrl);
    return 1;
}
