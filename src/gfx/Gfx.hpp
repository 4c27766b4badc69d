// What the show draws with, under names of our own: SFML's own types on the desktop, a small WebGL backend of
// ours in a browser, where SFML's window and graphics cannot be built.
#pragma once

#include "gfx/System.hpp"

#ifdef VIMBRA_WEB_GFX
#include "gfx/web/WebGfx.hpp"
#else
#include <SFML/Graphics.hpp>

namespace gfx
{
using Color = sf::Color;
using Font = sf::Font;
using Text = sf::Text;
using Rectangle = sf::RectangleShape;
using FloatRect = sf::FloatRect;
using View = sf::View;
using RenderStates = sf::RenderStates;
using Target = sf::RenderTarget;
using Image = sf::Image;

// The window and its events.
using Window = sf::RenderWindow;
using VideoMode = sf::VideoMode;
using ContextSettings = sf::ContextSettings;
namespace Style = sf::Style;
using Event = sf::Event;
using Keyboard = sf::Keyboard;
} // namespace gfx
#endif
