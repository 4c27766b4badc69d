// Text: sf::Text's layout loop for the regular style (kerning, whitespace, tabs, new lines, bounds) and its
// glyph quads with their 1-pixel padding, the same float steps in the same order.
#include "gfx/web/Text.hpp"

#include <algorithm>

namespace gfx
{
namespace
{
void addGlyphQuad(std::vector<Vertex>& vertices, Vector2f position, const Color& color, const Glyph& glyph)
{
    // The quad takes in the page's transparent border, so the glyph's edge filters as in SFML.
    const float padding = 1.0;

    const float left = glyph.bounds.left - padding;
    const float top = glyph.bounds.top - padding;
    const float right = glyph.bounds.left + glyph.bounds.width + padding;
    const float bottom = glyph.bounds.top + glyph.bounds.height + padding;

    const float u1 = static_cast<float>(glyph.textureRect.left) - padding;
    const float v1 = static_cast<float>(glyph.textureRect.top) - padding;
    const float u2 = static_cast<float>(glyph.textureRect.left + glyph.textureRect.width) + padding;
    const float v2 = static_cast<float>(glyph.textureRect.top + glyph.textureRect.height) + padding;

    // SFML subtracts an italic shear of zero times the edge; those terms are kept for their signed zeros.
    const float shear = 0.f;
    vertices.push_back(
        {Vector2f(position.x + left - shear * top - 0.f, position.y + top - 0.f), color, Vector2f(u1, v1)});
    vertices.push_back(
        {Vector2f(position.x + right - shear * top - 0.f, position.y + top - 0.f), color, Vector2f(u2, v1)});
    vertices.push_back(
        {Vector2f(position.x + left - shear * bottom - 0.f, position.y + bottom - 0.f), color, Vector2f(u1, v2)});
    vertices.push_back(
        {Vector2f(position.x + left - shear * bottom - 0.f, position.y + bottom - 0.f), color, Vector2f(u1, v2)});
    vertices.push_back(
        {Vector2f(position.x + right - shear * top - 0.f, position.y + top - 0.f), color, Vector2f(u2, v1)});
    vertices.push_back(
        {Vector2f(position.x + right - shear * bottom - 0.f, position.y + bottom - 0.f), color, Vector2f(u2, v2)});
}
} // namespace

Text::Text(const String& string, const Font& font, unsigned int characterSize)
    : m_string(string), m_font(&font), m_characterSize(characterSize), m_geometryNeedUpdate(true)
{
}

void Text::setString(const String& string)
{
    if (m_string != string)
    {
        m_string = string;
        m_geometryNeedUpdate = true;
    }
}

void Text::setFont(const Font& font)
{
    if (m_font != &font)
    {
        m_font = &font;
        m_geometryNeedUpdate = true;
    }
}

void Text::setCharacterSize(unsigned int size)
{
    if (m_characterSize != size)
    {
        m_characterSize = size;
        m_geometryNeedUpdate = true;
    }
}

void Text::setFillColor(const Color& color)
{
    if (color != m_fillColor)
    {
        m_fillColor = color;
        // Only the colours change; a layout still to come picks the colour up itself.
        if (!m_geometryNeedUpdate)
            for (Vertex& vertex : m_vertices)
                vertex.color = m_fillColor;
    }
}

FloatRect Text::getLocalBounds() const
{
    ensureGeometryUpdate();
    return m_bounds;
}

FloatRect Text::getGlobalBounds() const
{
    return getTransform().transformRect(getLocalBounds());
}

const std::vector<Vertex>& Text::getVertices() const
{
    ensureGeometryUpdate();
    return m_vertices;
}

void Text::ensureGeometryUpdate() const
{
    if (m_font == nullptr || !m_geometryNeedUpdate)
        return;
    m_geometryNeedUpdate = false;

    m_vertices.clear();
    m_bounds = FloatRect();
    if (m_string.isEmpty())
        return;

    // SFML loads the 'x' first (for its strike-through) and then the space: the same order puts every glyph
    // on the page where SFML puts it.
    m_font->getGlyph(U'x', m_characterSize);

    const float whitespaceWidth = m_font->getGlyph(U' ', m_characterSize).advance;
    const float letterSpacing = (whitespaceWidth / 3.f) * (1.f - 1.f);
    const float spaceWidth = whitespaceWidth + letterSpacing;
    const float lineSpacing = m_font->getLineSpacing(m_characterSize) * 1.f;
    float x = 0.f;
    float y = static_cast<float>(m_characterSize);

    float minX = static_cast<float>(m_characterSize);
    float minY = static_cast<float>(m_characterSize);
    float maxX = 0.f;
    float maxY = 0.f;
    std::uint32_t prevChar = 0;
    for (std::size_t i = 0; i < m_string.getSize(); ++i)
    {
        const std::uint32_t curChar = m_string[i];
        if (curChar == U'\r')
            continue;

        x += m_font->getKerning(prevChar, curChar, m_characterSize);
        prevChar = curChar;

        if (curChar == U' ' || curChar == U'\n' || curChar == U'\t')
        {
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            switch (curChar)
            {
            case U' ': x += spaceWidth; break;
            case U'\t': x += spaceWidth * 4; break;
            case U'\n':
                y += lineSpacing;
                x = 0;
                break;
            }
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
            continue;
        }

        const Glyph& glyph = m_font->getGlyph(curChar, m_characterSize);
        addGlyphQuad(m_vertices, Vector2f(x, y), m_fillColor, glyph);

        const float left = glyph.bounds.left;
        const float top = glyph.bounds.top;
        const float right = glyph.bounds.left + glyph.bounds.width;
        const float bottom = glyph.bounds.top + glyph.bounds.height;
        minX = std::min(minX, x + left - 0.f * bottom);
        maxX = std::max(maxX, x + right - 0.f * top);
        minY = std::min(minY, y + top);
        maxY = std::max(maxY, y + bottom);

        x += glyph.advance + letterSpacing;
    }

    m_bounds.left = minX;
    m_bounds.top = minY;
    m_bounds.width = maxX - minX;
    m_bounds.height = maxY - minY;
}

} // namespace gfx
