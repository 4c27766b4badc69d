// Texture: the pixels and the record of which rows the GPU copy lacks.
#include "gfx/web/Texture.hpp"

#include <algorithm>

namespace gfx
{
namespace
{
// Pixels are changed in CPU memory while one span of rows, top included and bottom excluded,
// gathers what the renderer has yet to send. A new or grown texture puts its whole height in that
// span, touch widens it and markUploaded empties it.
void fill(std::uint8_t* begin, std::uint8_t* end, std::uint32_t rgba)
{
    for (std::uint8_t* p = begin; p != end; p += 4)
    {
        p[0] = static_cast<std::uint8_t>(rgba >> 24);
        p[1] = static_cast<std::uint8_t>(rgba >> 16);
        p[2] = static_cast<std::uint8_t>(rgba >> 8);
        p[3] = static_cast<std::uint8_t>(rgba);
    }
}
} // namespace

Texture::Texture(unsigned int width, unsigned int height, std::uint32_t rgba)
    : m_size(width, height), m_pixels(static_cast<std::size_t>(width) * height * 4), m_dirtyBottom(height)
{
    fill(m_pixels.data(), m_pixels.data() + m_pixels.size(), rgba);
}

void Texture::grow(std::uint32_t rgba)
{
    const Vector2u old = m_size;
    // Doubling both sides at 4 bytes a pixel takes 16 bytes per old pixel: a 128 by 128 texture
    // goes from 65536 to 262144 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(old.x) * old.y * 16);
    fill(pixels.data(), pixels.data() + pixels.size(), rgba);
    for (unsigned int y = 0; y < old.y; ++y)
        std::copy_n(&m_pixels[static_cast<std::size_t>(y) * old.x * 4], old.x * 4,
                    &pixels[static_cast<std::size_t>(y) * old.x * 8]);
    m_pixels.swap(pixels);
    m_size = Vector2u(old.x * 2, old.y * 2);
    m_dirtyTop = 0;
    m_dirtyBottom = m_size.y;
}

void Texture::touch(unsigned int top, unsigned int height)
{
    // Equal ends mean an empty span, which must start afresh, or the 0 left by markUploaded would
    // win the min. Rows 10 to 13 and then 40 to 43 give the span [10, 44), gap included.
    if (m_dirtyTop == m_dirtyBottom)
    {
        m_dirtyTop = top;
        m_dirtyBottom = top + height;
    }
    else
    {
        m_dirtyTop = std::min(m_dirtyTop, top);
        m_dirtyBottom = std::max(m_dirtyBottom, top + height);
    }
}

void Texture::markUploaded() const
{
    m_dirtyTop = 0;
    m_dirtyBottom = 0;
}

} // namespace gfx
