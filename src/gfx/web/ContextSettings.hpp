// What a window's GL context is asked for, as SFML's sf::ContextSettings; the page's WebGL context is fixed.
#pragma once

#include <cstdint>

namespace gfx
{

struct ContextSettings
{
    enum Attribute
    {
        Default = 0,
        Core = 1 << 0,
        Debug = 1 << 2
    };

    explicit ContextSettings(unsigned int depth = 0, unsigned int stencil = 0, unsigned int antialiasing = 0,
                             unsigned int major = 1, unsigned int minor = 1, unsigned int attributes = Default,
                             bool sRgb = false)
        : depthBits(depth), stencilBits(stencil), antialiasingLevel(antialiasing), majorVersion(major),
          minorVersion(minor), attributeFlags(attributes), sRgbCapable(sRgb)
    {
    }

    unsigned int depthBits;
    unsigned int stencilBits;
    unsigned int antialiasingLevel;
    unsigned int majorVersion;
    unsigned int minorVersion;
    std::uint32_t attributeFlags;
    bool sRgbCapable;
};

// The window's decorations, as sf::Style.
namespace Style
{
enum
{
    None = 0,
    Titlebar = 1 << 0,
    Resize = 1 << 1,
    Close = 1 << 2,
    Fullscreen = 1 << 3,
    Default = Titlebar | Resize | Close
};
} // namespace Style

} // namespace gfx
