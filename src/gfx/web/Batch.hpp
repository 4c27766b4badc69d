// The frame's triangles gathered for one texture, so hundreds of small texts go to the GPU in one draw call.
#pragma once

#include "gfx/Crisp.hpp"
#include "gfx/web/Rectangle.hpp"
#include "gfx/web/Text.hpp"
#include "gfx/web/Texture.hpp"
#include "gfx/web/Transform.hpp"

#include <cstdint>
#include <vector>

namespace gfx
{

// As the GPU reads it: position in world units, texture coordinates in pixels, colour in bytes.
struct BatchVertex
{
    float x;
    float y;
    float u;
    float v;
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    std::uint8_t a;
};

class Batch
{
  public:
    // Whether a text on this page can join without drawing what is gathered first. Rectangles sample the
    // white corner every page has, so a batch of rectangles alone takes any page.
    bool accepts(const Texture& page) const { return m_texture == nullptr || m_texture == &page || !m_hasGlyphs; }

    void addText(const Text& text, const Transform& transform);
    // The text's glyphs from the page of `rasterSize`, laid out at its own size and put on the grid's pixels.
    void addCrispText(const Text& text, const Transform& transform, unsigned int rasterSize,
                      const crisp::PixelGrid& grid);
    void addRectangle(const Rectangle& rectangle, const Transform& transform);

    bool empty() const { return m_vertices.empty(); }
    // The page to sample, or none when only rectangles were added and no page was seen.
    const Texture* texture() const { return m_texture; }
    const std::vector<BatchVertex>& vertices() const { return m_vertices; }
    void clear();
    // The page may go: nothing gathered refers to it.
    void forgetTexture() { m_texture = nullptr; }

  private:
    std::vector<BatchVertex> m_vertices;
    const Texture* m_texture = nullptr;
    bool m_hasGlyphs = false;
};

} // namespace gfx
