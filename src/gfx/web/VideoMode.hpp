// A window size and depth, as SFML's sf::VideoMode; the desktop's is the screen's in device pixels.
#pragma once

namespace gfx
{

class VideoMode
{
  public:
    VideoMode() = default;
    VideoMode(unsigned int modeWidth, unsigned int modeHeight, unsigned int modeBitsPerPixel = 32)
        : width(modeWidth), height(modeHeight), bitsPerPixel(modeBitsPerPixel)
    {
    }

    static VideoMode getDesktopMode();

    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int bitsPerPixel = 0;
};

} // namespace gfx
