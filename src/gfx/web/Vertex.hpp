// A point of a drawn shape: position, colour and texture coordinates in pixels, as SFML's sf::Vertex.
#pragma once

#include "gfx/web/Color.hpp"
#include "gfx/web/Vector2.hpp"

namespace gfx
{

struct Vertex
{
    Vector2f position;
    Color color;
    Vector2f texCoords;
};

} // namespace gfx
