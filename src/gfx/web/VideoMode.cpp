// VideoMode: the screen's size in CSS pixels times the device's pixel ratio.
#include "gfx/web/VideoMode.hpp"

#include <emscripten/html5.h>

#include <cmath>

namespace gfx
{

VideoMode VideoMode::getDesktopMode()
{
    int width = 0;
    int height = 0;
    emscripten_get_screen_size(&width, &height);
    const double ratio = emscripten_get_device_pixel_ratio();
    return VideoMode(static_cast<unsigned int>(std::lround(width * ratio)),
                     static_cast<unsigned int>(std::lround(height * ratio)), 32);
}

} // namespace gfx
