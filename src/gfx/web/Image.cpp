// Image: nothing to decode in the browser build.
#include "gfx/web/Image.hpp"

namespace gfx
{

bool Image::loadFromMemory(const void*, std::size_t)
{
    return false;
}

} // namespace gfx
