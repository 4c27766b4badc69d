// Batch: the objects' vertices moved into the world on the CPU, as SFML's GPU would move them, and appended.
#include "gfx/web/Batch.hpp"

namespace gfx
{
namespace
{
BatchVertex batchVertex(const Transform& transform, const Vector2f& position, const Color& color, float u, float v)
{
    const Vector2f world = transform.transformPoint(position);
    return BatchVertex{world.x, world.y, u, v, color.r, color.g, color.b, color.a};
}
} // namespace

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

void Batch::addRectangle(const Rectangle& rectangle, const Transform& transform)
{
    const Vector2f size = rectangle.getSize();
    // A rectangle without area covers no pixel.
    if (size.x == 0.f || size.y == 0.f)
        return;
    const Color color = rectangle.getFillColor();
    const Vector2f corners[] = {Vector2f(0.f, 0.f),    Vector2f(size.x, 0.f), Vector2f(0.f, size.y),
                                Vector2f(0.f, size.y), Vector2f(size.x, 0.f), Vector2f(size.x, size.y)};
    for (const Vector2f& corner : corners)
        m_vertices.push_back(batchVertex(transform, corner, color, 1.f, 1.f));
}

void Batch::clear()
{
    m_vertices.clear();
    m_hasGlyphs = false;
    // The page stays: the next rectangles can share it and the next texts most likely use it again.
}

} // namespace gfx
