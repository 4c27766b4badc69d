// A window event, laid out as SFML's sf::Event for the kinds the page raises, under SFML's numbers.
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

    enum EventType
    {
        Closed = 0,
        Resized = 1,
        LostFocus = 2,
        GainedFocus = 3,
        KeyPressed = 5,
        KeyReleased = 6
    };

    EventType type;
    union
    {
        SizeEvent size;
        KeyEvent key;
    };
};

} // namespace gfx
