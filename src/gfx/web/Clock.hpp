// A stopwatch on the steady clock, as SFML's sf::Clock.
#pragma once

#include "gfx/web/Time.hpp"

namespace gfx
{

class Clock
{
  public:
    Clock();

    Time getElapsedTime() const;
    Time restart();

  private:
    Time m_startTime;
};

} // namespace gfx
