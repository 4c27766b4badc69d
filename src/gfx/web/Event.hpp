// A window event, laid out as SFML's sf::Event for the kinds a browser page can raise.
#pragma once

#include "gfx/web/Keyboard.hpp"

namespace gfx
{

class Event
{
  public:
    struct SizeEvent
    {
        unsigned int width;
        unsigned int height;
    };

    struct KeyEvent
    {
        Keyboard::Key code;
        bool alt;
        bool control;
        bool shift;
        bool system;
    };

    struct MouseButtonEvent
    {
        Mouse::Button button;
        int x;
        int y;
    };

    // SFML's numbering, including the kinds a page never raises here.
    enum EventType
    {
        Closed,
        Resized,
        LostFocus,
        GainedFocus,
        TextEntered,
        KeyPressed,
        KeyReleased,
        MouseWheelMoved,
        MouseWheelScrolled,
        MouseButtonPressed,
        MouseButtonReleased,
        MouseMoved,
        MouseEntered,
        MouseLeft,
        Count = 23
    };

    EventType type;
    union
    {
        SizeEvent size;
        KeyEvent key;
        MouseButtonEvent mouseButton;
    };
};

} // namespace gfx
