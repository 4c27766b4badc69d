// The shell layer of the intro: window, letterboxed view, scene state, soundtrack.
#pragma once

#include "sound/Sound.hpp"

#include "gfx/Gfx.hpp"

#include <functional>

enum SceneState : int
{
    Stopped = 0,
    StartJingle = 1,
    Question = 2,
    Refusals = 3,
    Title = 4,
    Scroller = 5,
    RasterBars = 6,
    Greetings = 7,
    Invitation = 8
};

class Application
{
  public:
    Application();

    void setTitle(gfx::String title);
    void start(const bool& fullscreen);
    void createWindow(const bool& fullscreen);
    void loadSoundtrack();
    // The rest of loadSoundtrack, for a soundtrack put in its buffer otherwise: bound, or the show stopped.
    void bindSoundtrack(bool loaded);
    bool isRunning();
    void handleEvents();
    // The frame's third step: shows what the scenes drew, then clears to m_background and sets m_view again, so
    // the next frame's scenes draw on a fresh picture through the view as it stands now.
    void present();
    // The same for a picture drawn elsewhere (capture's texture): `show` shows it, and may read it back, before
    // the target is cleared.
    void present(gfx::Target& target, const std::function<void()>& show);
    static gfx::View letterboxView(gfx::View view, int windowWidth, int windowHeight);

    bool m_fullscreen = false;
    gfx::View m_view;
    gfx::String m_title;
    int m_state;
    gfx::Event m_event;
    gfx::Window m_window;
    gfx::Color m_background = gfx::Color::Black;
    sound::SoundBuffer m_musicBuffer;
    sound::Sound m_music;
    // F opens the page once per press, not once per auto-repeat.
    bool m_pageKeyDown = false;
};
