// Batch: the objects' vertices moved into the world on the CPU, as SFML's GPU would move them, and appended.
#include "gfx/web/Batch.hpp"

namespace gfx
{
namespace
{
// The font as the crisp layout reads it at the character size: advances only, so no page of that size is made.
struct Advances
{
    const Font& font;
    // The layout reads nothing but the advance, so the other members keep their defaults; the
    // unnamed flag is there to match the layout's call.
    Glyph getGlyph(std::uint32_t codePoint, unsigned int characterSize, bool) const
    {
        Glyph glyph;
        glyph.advance = font.getAdvance(codePoint, characterSize);
        return glyph;
    }
    float getKerning(std::uint32_t first, std::uint32_t second, unsigned int characterSize) const
    {
        return font.getKerning(first, second, characterSize);
    }
    float getLineSpacing(unsigned int characterSize) const { return font.getLineSpacing(characterSize); }
};

// Only the position goes through the transform; u and v stay in pixels of the page.
BatchVertex batchVertex(const Transform& transform, const Vector2f& position, const Color& color, float u, float v)
{
    const Vector2f world = transform.transformPoint(position);
    return BatchVertex{world.x, world.y, u, v, color.r, color.g, color.b, color.a};
}
} // namespace

// The batch holds a single page, so ask accepts() first: replacing m_texture here would make
// glyphs already gathered sample the wrong page.
void Batch::addText(const Text& text, const Transform& transform)
{
    const std::vector<Vertex>& vertices = text.getVertices();
    if (vertices.empty())
        return;
    m_texture = &text.getFont()->getTexture(text.getCharacterSize());
    m_hasGlyphs = true;
    for (const Vertex& vertex : vertices)
        m_vertices.push_back(
            batchVertex(transform, vertex.position, vertex.color, vertex.texCoords.x, vertex.texCoords.y));
}

// Lays the text out at its character size but takes the bitmaps from the page of rasterSize. As
// with addText(), the page must be one the batch accepts.
void Batch::addCrispText(const Text& text, const Transform& transform, unsigned int rasterSize,
                         const crisp::PixelGrid& grid)
{
    const Font& font = *text.getFont();
    const Color color = text.getFillColor();
    m_texture = &font.getTexture(rasterSize);
    m_hasGlyphs = true;
    crisp::forEachPen(Advances{font}, text.getString(), text.getCharacterSize(),
                      [&](std::uint32_t codePoint, float penX, float penY)
                      {
                          const Glyph& glyph = font.getGlyph(codePoint, rasterSize);
                          // A glyph without a bitmap adds nothing; the border glyphQuad() adds
                          // would otherwise turn a width of 0 into a quad two pixels wide.
                          if (glyph.textureRect.width <= 0 || glyph.textureRect.height <= 0)
                              return;
                          // Only the pen is transformed, since the grid snaps world positions. The
                          // quad's size comes from the bitmap and the grid's scale, so a scale or
                          // rotation in the transform moves the pens but does not reshape the
                          // glyphs.
                          const Vector2f pen = transform.transformPoint(Vector2f(penX, penY));
                          const crisp::Quad quad = crisp::glyphQuad(
                              grid, pen.x, pen.y, glyph.bounds.left, glyph.bounds.top, glyph.textureRect.left,
                              glyph.textureRect.top, glyph.textureRect.width, glyph.textureRect.height);
                          const BatchVertex corners[] = {
                              {quad.left, quad.top, quad.u1, quad.v1, color.r, color.g, color.b, color.a},
                              {quad.right, quad.top, quad.u2, quad.v1, color.r, color.g, color.b, color.a},
                              {quad.left, quad.bottom, quad.u1, quad.v2, color.r, color.g, color.b, color.a},
                              {quad.right, quad.bottom, quad.u2, quad.v2, color.r, color.g, color.b, color.a}};
                          // Corners 1 and 2 are the diagonal both triangles share, giving six
                          // vertices per glyph.
                          for (int corner : {0, 1, 2, 2, 1, 3})
                              m_vertices.push_back(corners[corner]);
                      });
}

void Batch::addRectangle(const Rectangle& rectangle, const Transform& transform)
{
    const Vector2f size = rectangle.getSize();
    // A rectangle without area covers no pixel.
    if (size.x == 0.f || size.y == 0.f)
        return;
    const Color color = rectangle.getFillColor();
    const Vector2f corners[] = {Vector2f(0.f, 0.f),    Vector2f(size.x, 0.f), Vector2f(0.f, size.y),
                                Vector2f(0.f, size.y), Vector2f(size.x, 0.f), Vector2f(size.x, size.y)};
    // The point (1, 1) falls in the white corner of the page. m_texture and m_hasGlyphs stay as
    // they are, so a rectangle fits whatever batch is being gathered.
    for (const Vector2f& corner : corners)
        m_vertices.push_back(batchVertex(transform, corner, color, 1.f, 1.f));
}

void Batch::clear()
{
    m_vertices.clear();
    // With no glyphs gathered, accepts() takes any page, even though m_texture still points at the
    // last one.
    m_hasGlyphs = false;
    // The page stays: the next rectangles can share it and the next texts most likely use it again.
}

} // namespace gfx
