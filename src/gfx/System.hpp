// The system basics the show rests on, under names of our own: SFML's own on the desktop, a small part of our
// web backend in a browser, where SFML is not built.
#pragma once

#ifdef VIMBRA_WEB_GFX
#include "gfx/web/WebSystem.hpp"
#else
#include <SFML/System.hpp>

namespace gfx
{
using Time = sf::Time;
using Clock = sf::Clock;
using String = sf::String;
using Vector2f = sf::Vector2f;
using Uint8 = sf::Uint8;
using Uint32 = sf::Uint32;
using sf::microseconds;
using sf::milliseconds;
using sf::seconds;
} // namespace gfx
#endif
