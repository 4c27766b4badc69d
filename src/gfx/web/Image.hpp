// A picture in memory, as SFML's sf::Image; the browser build decodes none (the page has its own icon).
#pragma once

#include "gfx/web/Vector2.hpp"

#include <cstddef>
#include <cstdint>

namespace gfx
{

class Image
{
  public:
    // Always false: no image decoder is built for the page, and the window's icon is the page's favicon.
    bool loadFromMemory(const void* data, std::size_t size);

    Vector2u getSize() const { return Vector2u(0, 0); }
    const std::uint8_t* getPixelsPtr() const { return nullptr; }
};

} // namespace gfx
