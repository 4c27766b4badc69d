// The intro in a browser: the page asks the display mode and starts the show here; the browser's animation
// frames run the frame loop at the desktop's 60 steps a second, and the page hears when the show ends or pauses.
#if !defined(__EMSCRIPTEN__)
#error "web/Show.cpp is the browser's program; desktops build intro/main.cpp"
#endif

#include "app/Intro.hpp"
#include "app/Stage.hpp"
#include "platform/PageOpener.hpp"
#include "platform/Report.hpp"
#include "scenes/Finale.hpp"
#include "scenes/Marks.hpp"
#include "show/FrameStep.hpp"
#include "show/SoundWatch.hpp"
#include "sound/Sound.hpp"
#include "contract/Contract.hpp"
#include "synth/Synth.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

// Every export the link is told of is one of ours, declared.
#define VIMBRA_DECLARED(name) static_assert(sizeof(&name) != 0, #name);
VIMBRA_WEB_EXPORTS(VIMBRA_DECLARED)
#undef VIMBRA_DECLARED

// The page's parts play the tracks at the rate their protocol module names (the build reads it from there).
static_assert(VIMBRA_PROTOCOL_TRACK_RATE == sound::trackSampleRate,
              "page/protocol.js and the program disagree on the tracks' rate");

namespace
{
// How often a hidden page still steps the show: the browser stops animation frames there while the music plays
// on, and keeps timers to about one a second.
constexpr double hiddenStepMilliseconds = 250.0;
// The desktop's pace, whatever the screen's rate.
constexpr double stepMilliseconds = 1000.0 / stage::frameRate;
// A frame this much before its step's time still steps: a 60 Hz screen's frames come a little early or late.
constexpr double earlyMilliseconds = stepMilliseconds / 4.0;
// How long the browser may keep the drawing context before the show gives up on it.
constexpr double lostContextMilliseconds = 4000.0;
// A context may take a while to run at first (a sound server waking its device): the show waits before its first
// letter, saying how to go on once the wait is noticeable, and gives up only on one that never runs.
constexpr float firstRunNoticeSeconds = 1.f;
constexpr float firstRunLimitSeconds = 10.f;

struct Show
{
    explicit Show(unsigned int number) : id(number) {}

    unsigned int id; // the animation-frame loop's owner: a loop of an earlier show ends
    Intro intro;
    show::FrameStep frame{intro};
    show::SoundWatch watch{intro};
    gfx::Clock sinceStart; // the first run's wait is measured on it
    gfx::Time held;        // how long the show has been held for its sound, in all
    gfx::Time heldSince;   // when the hold began, while holding
    long hiddenTimer = 0;
    double nextStepAt = 0.0; // on the animation-frame clock
    bool audioRan = false;   // the context has run once: from then on a suspension is a pause
    bool holding = false;
    bool paused = false;     // holding, and the page says so
    bool catchingUp = false; // holding for the music to be made, and the page says so

    // The show's frame clock stands while it is held: a track its context held still is no stall.
    gfx::Time frameTime() const { return sinceStart.getElapsedTime() - held; }
};

// The one show of the page; a new one is made each time the visitor starts again.
std::unique_ptr<Show> pageShow;
unsigned int showsStarted = 0;

void* loopOwner(unsigned int id)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
}

void stopStepping()
{
    // The animation-frame loop sees that the page has no show and ends.
    if (pageShow->hiddenTimer != 0)
        emscripten_clear_interval(pageShow->hiddenTimer);
    emscripten_set_visibilitychange_callback(nullptr, false, nullptr);
    vimbra_resume_on_gesture(0);
    vimbra_keep_awake(0);
    if (pageShow->paused)
        vimbra_page_paused(0);
    if (pageShow->catchingUp)
        vimbra_page_catching_up(0);
}

// Every show ends here: its stepping stops, it and its sounds go, and the page hears how: failed with the line
// reported for it (on the console already), or ended when there is none.
void endShow(const std::string& failure)
{
    stopStepping();
    pageShow.reset();
    if (failure.empty())
        vimbra_page_ended();
    else
        vimbra_page_failed(failure.c_str());
}

// A show that cannot go on says why in one line, which the page shows instead of the canvas.
void fail(const char* cause)
{
    platform::reportFailure("%s", cause);
    endShow(platform::takeFailure());
}

// A context that ran and now waits (suspended by the browser, interrupted by the system) holds the show where
// its music is, and one that has not run yet holds it before its first letter; the show goes on when it runs.
// True while held.
void hold(Show& show)
{
    if (!show.holding)
    {
        show.holding = true;
        show.heldSince = show.sinceStart.getElapsedTime();
    }
}

bool heldForSound(Show& show)
{
    // A Worker slower than the music: the page holds the context until enough is made, and the show waits with it.
    const bool catchingUp = sound::musicCatchingUp();
    if (catchingUp != show.catchingUp)
    {
        show.catchingUp = catchingUp;
        vimbra_page_catching_up(catchingUp ? 1 : 0);
    }
    if (catchingUp)
    {
        hold(show);
        if (show.paused)
        {
            show.paused = false;
            vimbra_page_paused(0);
        }
        return true;
    }
    switch (sound::contextState())
    {
    case sound::ContextState::Running:
        show.audioRan = true;
        if (show.holding)
        {
            show.holding = false;
            show.held += show.sinceStart.getElapsedTime() - show.heldSince;
        }
        if (show.paused)
        {
            show.paused = false;
            vimbra_page_paused(0);
        }
        return false;
    case sound::ContextState::Suspended:
        hold(show);
        if (!show.audioRan)
        {
            // The black picture before the first letter, presented every frame: Firefox stalled for one to three
            // frames on its first present after a hold that presented nothing.
            show.intro.m_window.clear(gfx::Color::Black);
            show.intro.m_window.display();
            if (show.sinceStart.getElapsedTime().asSeconds() < firstRunNoticeSeconds)
                return true;
        }
        // Whoever suspended it resumes it, or the visitor does: on return to the page, or with a tap.
        if (!show.paused)
        {
            show.paused = true;
            vimbra_page_paused(1);
        }
        return true;
    case sound::ContextState::Closed: break; // the step ends the show
    }
    return false;
}

void step()
{
    Show& show = *pageShow;
    // Ended by a key or the page, between frames; a scene that cannot go on (a track it cannot find) has reported
    // why.
    if (!show.intro.isRunning())
        return endShow(platform::takeFailure());
    if (sound::contextState() == sound::ContextState::Closed)
        return fail("the browser closed the show's audio");
    if (sound::streamFellBehind())
        return fail("this device makes the music more slowly than it plays");
    if (show.intro.m_window.contextLost() &&
        emscripten_get_now() - show.intro.m_window.contextLostAt() > lostContextMilliseconds)
        return fail("the browser took the show's drawing away and did not give it back");
    if (!show.audioRan && !show.catchingUp && sound::contextState() == sound::ContextState::Suspended &&
        show.sinceStart.getElapsedTime().asSeconds() > firstRunLimitSeconds)
        return fail("the browser's audio does not start");
    if (heldForSound(show))
        return;
    switch (show.watch.judge(show.frame.step(), show.frameTime()))
    {
    case show::FrameVerdict::Running: break;
    case show::FrameVerdict::DeviceStopped: break; // the show goes on, silent
    case show::FrameVerdict::AudioNeverStarted: return fail("the browser's audio does not play");
    case show::FrameVerdict::DevicePlaysNothing: return fail("the browser's audio plays nothing");
    // A context closes whenever it is asked: a silent end is an end.
    case show::FrameVerdict::Ended:
    case show::FrameVerdict::EndedWithoutSound: return endShow(platform::takeFailure());
    }
}

// At most one step per 1/60 s of the animation-frame clock: a faster screen's extra frames leave the last
// picture; a slower screen steps every frame, as the desktop does when it falls behind.
EM_BOOL animationFrame(double now, void* owner)
{
    if (!pageShow || loopOwner(pageShow->id) != owner)
        return EM_FALSE;
    if (now < pageShow->nextStepAt - earlyMilliseconds)
        return EM_TRUE;
    // A step up to half a step late keeps to the 60 Hz grid, the next one coming sooner; a later one (a slow
    // screen, a busy moment) starts the grid anew from its own frame.
    pageShow->nextStepAt = std::max(pageShow->nextStepAt, now - stepMilliseconds / 2.0) + stepMilliseconds;
    step();
    return pageShow && loopOwner(pageShow->id) == owner ? EM_TRUE : EM_FALSE;
}

void stepHidden(void*)
{
    if (pageShow)
        step();
}

// A hidden page gets no animation frames but keeps its music: a timer goes on stepping the show, so on return
// it is where the music is and every change of scene has happened in between.
EM_BOOL visibilityChanged(int, const EmscriptenVisibilityChangeEvent* event, void*)
{
    if (!pageShow)
        return EM_FALSE;
    if (event->hidden && pageShow->hiddenTimer == 0)
        pageShow->hiddenTimer = emscripten_set_interval(stepHidden, hiddenStepMilliseconds, nullptr);
    else if (!event->hidden)
    {
        if (pageShow->hiddenTimer != 0)
            emscripten_clear_interval(pageShow->hiddenTimer);
        pageShow->hiddenTimer = 0;
        if (pageShow->paused)
            sound::resumeContext();
        vimbra_keep_awake(1);
    }
    return EM_FALSE;
}

// What the first frames would pay for, paid before the first letter: the question's and the refusals' glyphs
// rasterized and on the GPU, and the shader's first draw. Drawn clear, so nothing shows.
void warmUp(Intro& intro)
{
    std::string words = std::string(texts::question) + texts::answer + texts::answerQuery;
    for (const char* word : texts::refusals)
        words += word;
    gfx::Text text(words, intro.m_font, 30);
    text.setFillColor(gfx::Color::Transparent);
    intro.m_window.draw(text);
    intro.m_window.display();
}

// Keys act within their own event, not at the next frame: F's tab opens only inside the visitor's gesture in
// some browsers.
void keyEvent()
{
    if (pageShow)
        pageShow->intro.handleEvents();
}
} // namespace

// Called by the page on the visitor's choice, after it made the audio context (and, for full screen, asked the
// browser for it). Answers with the page's started or failed before it returns.
void vimbra_start(int fullscreen)
{
    if (pageShow)
        return;
    platform::takeFailure();
    pageShow = std::make_unique<Show>(++showsStarted);
    if (!sound::deviceOpen())
        return fail("this browser has no audio output for the show");
    Intro& intro = pageShow->intro;
    intro.setTitle(texts::windowTitle);
    intro.start(fullscreen != 0);
    // The browser's full screen leaves by itself when a new tab opens, so F never has to close the window here.
    intro.m_fullscreen = false;
    if (!intro.m_window.isOpen())
    {
        const std::string& gl = intro.m_window.glFailure();
        return fail(gl.empty() ? "this browser cannot draw the show (no WebGL)"
                               : ("this browser cannot draw the show: " + gl).c_str());
    }
    intro.loadJingleAndFont();
    // The loading step has said which asset failed.
    if (intro.m_state == Stopped)
        return endShow(platform::takeFailure());
    warmUp(intro);
    intro.m_window.onKeyEvent(keyEvent);
    emscripten_set_visibilitychange_callback(nullptr, false, visibilityChanged);
    vimbra_resume_on_gesture(1);
    vimbra_keep_awake(1);
    emscripten_request_animation_frame_loop(animationFrame, loopOwner(pageShow->id));
    vimbra_page_started();
}

// Ends a running show, as Escape does.
void vimbra_stop()
{
    if (pageShow)
        pageShow->intro.m_window.close();
}

// The tracks' rate, at which the page asks for its audio context so they play sample for sample.
unsigned int vimbra_track_rate()
{
    return sound::trackSampleRate;
}

// How much of the jingle is heard before the soundtrack takes over, in frames: the Worker makes that much first.
double vimbra_jingle_heard_frames()
{
    return std::ceil(static_cast<double>(marks::handOver) * sound::trackSampleRate);
}

// A click or tap on the canvas, in its own pixels: on the invitation's address line it opens the event page,
// here within the click itself, which is what lets the browser open a tab.
int vimbra_click(float x, float y)
{
    if (!pageShow || pageShow->intro.m_state != Invitation)
        return 0;
    const Intro& intro = pageShow->intro;
    const gfx::Vector2f logical =
        intro.m_window.mapPixelToCoords(gfx::Vector2i(static_cast<int>(x), static_cast<int>(y)), intro.m_view);
    const std::wstring address(texts::eventUrl, texts::eventUrl + std::char_traits<char>::length(texts::eventUrl));
    const gfx::FloatRect box = finale::addressLineBox(intro.m_inviteText, address, intro.m_font);
    if (logical.x < box.left || logical.x >= box.left + box.width || logical.y < box.top ||
        logical.y >= box.top + box.height)
        return 0;
    openPage(texts::eventUrl);
    return 1;
}
