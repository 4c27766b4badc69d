// A texture's RGBA pixels as the program keeps them, with the rows changed since the renderer last uploaded
// them; the GPU side lives with the renderer, behind DeviceTexture.
#pragma once

#include "gfx/web/Vector2.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace gfx
{

// Whatever the renderer keeps for a texture on the GPU; gone with the texture.
class DeviceTexture
{
  public:
    virtual ~DeviceTexture() = default;
};

class Texture
{
  public:
    // Filled with one colour.
    Texture(unsigned int width, unsigned int height, std::uint32_t rgba);

    Vector2u getSize() const { return m_size; }
    const std::uint8_t* getPixelsPtr() const { return m_pixels.data(); }
    std::uint8_t* pixel(unsigned int x, unsigned int y)
    {
        return &m_pixels[(static_cast<std::size_t>(y) * m_size.x + x) * 4];
    }

    // Twice as wide and high, the old pixels top left, the new ones the fill colour.
    void grow(std::uint32_t rgba);
    // Rows [top, top + height) changed.
    void touch(unsigned int top, unsigned int height);

    // The rows [dirtyTop, dirtyBottom) the GPU copy lacks; none once the renderer has uploaded them.
    unsigned int dirtyTop() const { return m_dirtyTop; }
    unsigned int dirtyBottom() const { return m_dirtyBottom; }
    void markUploaded() const;

    std::unique_ptr<DeviceTexture>& device() const { return m_device; }

  private:
    Vector2u m_size;
    std::vector<std::uint8_t> m_pixels;
    mutable unsigned int m_dirtyTop = 0;
    mutable unsigned int m_dirtyBottom = 0;
    mutable std::unique_ptr<DeviceTexture> m_device;
};

} // namespace gfx
