// The keys the show reads, numbered as SFML 2.5.1's sf::Keyboard::Key.
#pragma once

namespace gfx
{

class Keyboard
{
  public:
    enum Key
    {
        Unknown = -1,
        F = 5,
        Escape = 36
    };
};

} // namespace gfx
