// The shell layer of the intro: window, letterboxed view, scene state, soundtrack.
#pragma once

#include "sound/Sound.hpp"

#include "gfx/Gfx.hpp"

#include <cstddef>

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
    bool isRunning();
    void handleEvents();
    void present();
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

// Members go in the reverse of their order: the soundtrack's sound before its buffer, both before the window.
// (offsetof on a class that is not standard-layout: GCC and Clang give the members' true order.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Application, m_music) > offsetof(Application, m_musicBuffer),
              "m_music must be declared after m_musicBuffer, so the sound goes before the buffer it plays");
static_assert(offsetof(Application, m_musicBuffer) > offsetof(Application, m_window),
              "the soundtrack must be declared after m_window, so all audio goes before the window");
#pragma GCC diagnostic pop
