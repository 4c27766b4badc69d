// The page's canvas as the show's window, as SFML's sf::RenderWindow: a WebGL context on "#screen" and the
// browser's keys, focus and size changes as events.
#pragma once

#include "gfx/web/Event.hpp"
#include "gfx/web/String.hpp"
#include "gfx/web/Target.hpp"
#include "gfx/web/VideoMode.hpp"

#include <cstdint>
#include <deque>

namespace gfx
{

class Window : public Target
{
  public:
    Window() = default;
    ~Window() override;

    // The drawing buffer takes the canvas's displayed size in device pixels, which the page's style sets for the
    // window or the browser's full screen; the mode's size stands only while the canvas is not laid out. Left
    // closed without WebGL, or with the shaders' failure in glFailure().
    void create(VideoMode mode, const String& title, bool fullscreen);
    bool isOpen() const { return m_open; }
    void close();

    bool pollEvent(Event& event);
    void display();

    // The browser's animation frames set the pace.
    void setFramerateLimit(unsigned int) {}
    void setTitle(const String& title);

    Vector2u getSize() const override { return m_size; }

    // Called within the browser's own key events, after the event is queued: what must happen inside the
    // visitor's gesture (a new tab) can be done there.
    void onKeyEvent(void (*handler)()) { m_keyHandler = handler; }

    // Whether the browser has taken the drawing context away, and since when (emscripten_get_now's ms).
    bool contextLost() const { return m_lostAt >= 0.0; }
    double contextLostAt() const { return m_lostAt; }

    // For the page's callbacks.
    void push(const Event& event) { m_events.push_back(event); }
    void keyEventQueued() const
    {
        if (m_keyHandler != nullptr)
            m_keyHandler();
    }
    void loseContext();
    void restoreContext();
    void fitToDisplay();

  private:
    void watchSize();
    void listen(bool on);

    std::deque<Event> m_events;
    Vector2u m_size;
    int m_context = 0;
    bool m_open = false;
    double m_lostAt = -1.0;
    void (*m_keyHandler)() = nullptr;
};

} // namespace gfx
