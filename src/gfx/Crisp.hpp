// Text at the pixels it is shown at: each glyph rasterised at its character size times the view's scale and laid
// back at the logical size, one bitmap pixel on one output pixel. Shared by the web backend and the capture, so
// the page and the video place every glyph alike.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gfx
{
namespace crisp
{

// Where the view's logical units fall on the target's pixels.
struct PixelGrid
{
    float scale = 1.f;   // output pixels per logical unit
    float originX = 0.f; // the logical point at the viewport's top-left corner
    float originY = 0.f;
    int edgeX = 0; // that corner in pixels of the target
    int edgeY = 0;
};

inline PixelGrid pixelGrid(int viewportLeft, int viewportTop, int viewportWidth, int viewportHeight, float centerX,
                           float centerY, float viewWidth, float viewHeight)
{
    PixelGrid grid;
    // The letterbox keeps the aspect, so both agree but for rounding; the smaller never overflows the box.
    grid.scale =
        std::min(static_cast<float>(viewportWidth) / viewWidth, static_cast<float>(viewportHeight) / viewHeight);
    grid.originX = centerX - viewWidth / 2.f;
    grid.originY = centerY - viewHeight / 2.f;
    grid.edgeX = viewportLeft;
    grid.edgeY = viewportTop;
    return grid;
}

// The size a glyph of `characterSize` is rasterised at. The character size itself means the view shows the glyph
// as it always has: at a scale of 1 nothing changes.
inline unsigned int rasterSize(unsigned int characterSize, float scale)
{
    const long size = std::lround(static_cast<double>(characterSize) * static_cast<double>(scale));
    return size < 1 ? 1u : static_cast<unsigned int>(size);
}

// A logical coordinate moved onto the nearest pixel boundary, so a glyph's bitmap is not resampled between pixels.
inline float snapped(float logical, float origin, int edge, float scale)
{
    const float pixel = static_cast<float>(edge) + (logical - origin) * scale;
    return logical + (std::round(pixel) - pixel) / scale;
}

// One glyph's two triangles as a rectangle: logical corners, texture corners in pixels of the page.
struct Quad
{
    float left, top, right, bottom;
    float u1, v1, u2, v2;
};

// The glyph whose pen stands at (penX, penY), with its bitmap's offset from the pen and its place on the page in
// pixels of the raster size; the page's 1-pixel transparent border is drawn too, so the edge filters to nothing.
inline Quad glyphQuad(const PixelGrid& grid, float penX, float penY, float boundsLeft, float boundsTop, int pageLeft,
                      int pageTop, int width, int height)
{
    const float pixel = 1.f / grid.scale;
    const float left = snapped(penX + boundsLeft * pixel, grid.originX, grid.edgeX, grid.scale);
    const float top = snapped(penY + boundsTop * pixel, grid.originY, grid.edgeY, grid.scale);
    Quad quad;
    quad.left = left - pixel;
    quad.top = top - pixel;
    quad.right = left + static_cast<float>(width + 1) * pixel;
    quad.bottom = top + static_cast<float>(height + 1) * pixel;
    quad.u1 = static_cast<float>(pageLeft - 1);
    quad.v1 = static_cast<float>(pageTop - 1);
    quad.u2 = static_cast<float>(pageLeft + width + 1);
    quad.v2 = static_cast<float>(pageTop + height + 1);
    return quad;
}

// Calls place(codePoint, penX, penY) for every visible glyph of `string` where the text lays it out at its own
// character size (kerning, spaces, tabs and new lines as SFML's regular style), the pen relative to the text's
// position: the layout stays in logical units whatever size the glyphs are rasterised at.
template <typename Font, typename String, typename Place>
void forEachPen(const Font& font, const String& string, unsigned int characterSize, Place place)
{
    const float spaceWidth = font.getGlyph(U' ', characterSize, false).advance;
    const float lineSpacing = font.getLineSpacing(characterSize);
    float x = 0.f;
    float y = static_cast<float>(characterSize);
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < string.getSize(); ++i)
    {
        const std::uint32_t current = string[i];
        if (current == U'\r')
            continue;
        x += font.getKerning(previous, current, characterSize);
        previous = current;
        switch (current)
        {
        case U' ': x += spaceWidth; continue;
        case U'\t': x += spaceWidth * 4; continue;
        case U'\n':
            y += lineSpacing;
            x = 0.f;
            continue;
        }
        place(current, x, y);
        x += font.getGlyph(current, characterSize, false).advance;
    }
}

} // namespace crisp
} // namespace gfx
