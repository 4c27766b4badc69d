// The intro in a browser: the page asks the display mode and starts the show here; the browser's animation
// frames run the frame loop at the desktop's 60 steps a second, and the page hears when the show ends or pauses.
#if !defined(__EMSCRIPTEN__)
#error "web/Show.cpp is the browser's program; desktops build intro/main.cpp"
#endif

#include "app/Intro.hpp"
#include "app/Stage.hpp"
#include "media/Assets.hpp"
#include "platform/PageOpener.hpp"
#include "platform/Report.hpp"
#include "scenes/Finale.hpp"
#include "show/FrameStep.hpp"
#include "sound/Sound.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

// clang-format off
EM_JS(void, vimbraShowEnded, (), {
    if (Module['showEnded'])
        Module['showEnded']();
});

// 0 running, 1 suspended or interrupted (a call, an app switch, a hidden tab), 2 closed or none.
EM_JS(int, vimbraAudioState, (), {
    const context = Module['audioContext'];
    if (!context || context.state === 'closed')
        return 2;
    return context.state === 'running' ? 0 : 1;
});

// The page's line while the show waits for its sound: shown with 1, gone with 0.
EM_JS(void, vimbraShowPaused, (int paused), {
    if (Module['showPaused'])
        Module['showPaused'](paused !== 0);
});

// While on, the page asks its audio context to run again on every tap, click or key: where the browser wants a
// gesture for that, one of them is it.
EM_JS(void, vimbraResumeOnGesture, (int on), {
    const events = ['pointerdown', 'touchend', 'keydown', 'click'];
    if (Module['vimbraResume']) {
        for (const name of events)
            document.removeEventListener(name, Module['vimbraResume'], true);
        Module['vimbraResume'] = null;
    }
    if (!on)
        return;
    Module['vimbraResume'] = () => {
        const context = Module['audioContext'];
        if (context && context.state !== 'running' && context.state !== 'closed')
            context.resume().catch(() => {});
    };
    for (const name of events)
        document.addEventListener(name, Module['vimbraResume'], true);
});

// Asks without a gesture: enough where the visitor has already let the page play (a return to the tab).
EM_JS(void, vimbraAudioResume, (), {
    const context = Module['audioContext'];
    if (context && context.state !== 'running' && context.state !== 'closed')
        context.resume().catch(() => {});
});

// The screen stays on while the show plays, where the browser offers it; the browser drops the lock itself
// when the page is hidden, so a return asks again.
EM_JS(void, vimbraKeepAwake, (int on), {
    const wake = Module['vimbraWake'] || (Module['vimbraWake'] = {lock: null, wanted: false});
    wake.wanted = on !== 0;
    if (!wake.wanted) {
        if (wake.lock)
            wake.lock.release().catch(() => {});
        wake.lock = null;
        return;
    }
    if (wake.lock || !navigator.wakeLock || document.hidden)
        return;
    navigator.wakeLock.request('screen').then((lock) => {
        if (!wake.wanted) {
            lock.release().catch(() => {});
            return;
        }
        wake.lock = lock;
        lock.addEventListener('release', () => {
            if (wake.lock === lock)
                wake.lock = null;
        });
    }, () => {});
});
// clang-format on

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

enum AudioState
{
    AudioRunning = 0,
    AudioSuspended = 1,
    AudioClosed = 2
};

struct Show
{
    explicit Show(unsigned int number) : id(number) {}

    unsigned int id; // the animation-frame loop's owner: a loop of an earlier show ends
    Intro intro;
    show::FrameStep frame{intro};
    gfx::Clock frameClock;
    long hiddenTimer = 0;
    double nextStepAt = 0.0; // on the animation-frame clock
    bool audioRan = false;   // the context has run once: from then on a suspension is a pause
    bool paused = false;
};

// The one show of the page; a new one is made each time the visitor starts again.
std::unique_ptr<Show> current;
unsigned int showsStarted = 0;

void* loopOwner(unsigned int id)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
}

void stopStepping()
{
    // The animation-frame loop sees that no show is current and ends.
    if (current->hiddenTimer != 0)
        emscripten_clear_interval(current->hiddenTimer);
    emscripten_set_visibilitychange_callback(nullptr, false, nullptr);
    vimbraResumeOnGesture(0);
    vimbraKeepAwake(0);
    if (current->paused)
        vimbraShowPaused(0);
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

// A context that ran and now waits (suspended by the browser, interrupted by the system) holds the show where
// its music is, and one that has not run yet holds it before its first letter; the show goes on when it runs.
// True while held.
bool heldForSound(Show& show)
{
    switch (vimbraAudioState())
    {
    case AudioRunning:
        show.audioRan = true;
        if (show.paused)
        {
            show.paused = false;
            show.frame.forgetStillness(show.frameClock.getElapsedTime());
            vimbraShowPaused(0);
        }
        return false;
    case AudioSuspended:
        if (!show.audioRan)
        {
            // The black picture before the first letter, presented every frame: Firefox stalled for one to three
            // frames on its first present after a hold that presented nothing.
            show.intro.m_window.clear(gfx::Color::Black);
            show.intro.m_window.display();
            if (show.frameClock.getElapsedTime().asSeconds() < firstRunNoticeSeconds)
                return true;
        }
        // Whoever suspended it resumes it, or the visitor does: on return to the page, or with a tap.
        if (!show.paused)
        {
            show.paused = true;
            vimbraShowPaused(1);
        }
        return true;
    }
    return false;
}

void step()
{
    Show& show = *current;
    if (!show.intro.isRunning())
        return finish();
    if (vimbraAudioState() == AudioClosed)
        return fail("the browser closed the show's audio");
    if (show.intro.m_window.contextLost() &&
        emscripten_get_now() - show.intro.m_window.contextLostAt() > lostContextMilliseconds)
        return fail("the browser took the show's drawing away and did not give it back");
    if (!show.audioRan && vimbraAudioState() == AudioSuspended &&
        show.frameClock.getElapsedTime().asSeconds() > firstRunLimitSeconds)
        return fail("the browser's audio does not start");
    if (heldForSound(show))
        return;
    switch (show.frame.step(show.frameClock.getElapsedTime()))
    {
    case show::FrameVerdict::Running: break;
    case show::FrameVerdict::DeviceStopped: break; // the show goes on, silent
    case show::FrameVerdict::AudioNeverStarted: return fail("the browser's audio does not play");
    case show::FrameVerdict::DevicePlaysNothing: return fail("the browser's audio plays nothing");
    case show::FrameVerdict::Ended: return finish();
    }
}

// At most one step per 1/60 s of the animation-frame clock: a faster screen's extra frames leave the last
// picture; a slower screen steps every frame, as the desktop does when it falls behind.
EM_BOOL animationFrame(double now, void* owner)
{
    if (!current || loopOwner(current->id) != owner)
        return EM_FALSE;
    if (now < current->nextStepAt - earlyMilliseconds)
        return EM_TRUE;
    // A step up to half a step late keeps to the 60 Hz grid, the next one coming sooner; a later one (a slow
    // screen, a busy moment) starts the grid anew from its own frame.
    current->nextStepAt = std::max(current->nextStepAt, now - stepMilliseconds / 2.0) + stepMilliseconds;
    step();
    return current && loopOwner(current->id) == owner ? EM_TRUE : EM_FALSE;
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
    else if (!event->hidden)
    {
        if (current->hiddenTimer != 0)
            emscripten_clear_interval(current->hiddenTimer);
        current->hiddenTimer = 0;
        if (current->paused)
            vimbraAudioResume();
        vimbraKeepAwake(1);
    }
    return EM_FALSE;
}

// The tracks decoded while the prompt waits, a moment after it shows; a click before that decodes them itself.
constexpr unsigned int decodeAheadDelayMilliseconds = 100;

void decodeTracksAhead(void*)
{
    // A show that started first has decoded them; the frames it now runs must not wait for this.
    if (showsStarted > 0)
        return;
    const media::Pack& pack = media::assets();
    // The page may hand the tracks over later, once they are downloaded: looked for until they are there.
    if (pack.jingle.data == nullptr || pack.soundtrack.data == nullptr)
    {
        emscripten_set_timeout(decodeTracksAhead, decodeAheadDelayMilliseconds, nullptr);
        return;
    }
    sound::decodeAhead(pack.jingle.data, pack.jingle.size);
    sound::decodeAhead(pack.soundtrack.data, pack.soundtrack.size);
}

[[maybe_unused]] const bool tracksDecodedAhead =
    (emscripten_set_timeout(decodeTracksAhead, decodeAheadDelayMilliseconds, nullptr), true);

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
    if (current)
        current->intro.handleEvents();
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
    current = std::make_unique<Show>(++showsStarted);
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
    warmUp(intro);
    intro.m_window.onKeyEvent(keyEvent);
    emscripten_set_visibilitychange_callback(nullptr, false, visibilityChanged);
    vimbraResumeOnGesture(1);
    vimbraKeepAwake(1);
    emscripten_request_animation_frame_loop(animationFrame, loopOwner(current->id));
    return 0;
}

// Ends a running show, as Escape does.
extern "C" EMSCRIPTEN_KEEPALIVE void vimbra_stop()
{
    if (current)
        current->intro.m_window.close();
}

// The tracks' rate, at which the page asks for its audio context so they play sample for sample.
extern "C" EMSCRIPTEN_KEEPALIVE unsigned int vimbra_track_rate()
{
    return sound::trackSampleRate;
}

// A click or tap on the canvas, in its own pixels: on the invitation's address line it opens the event page,
// here within the click itself, which is what lets the browser open a tab.
extern "C" EMSCRIPTEN_KEEPALIVE int vimbra_click(float x, float y)
{
    if (!current || current->intro.m_state != Invitation)
        return 0;
    const Intro& intro = current->intro;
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
