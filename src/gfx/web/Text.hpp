// A string laid out in one font and size, glyph quads and bounds exactly as SFML 2.5.1's sf::Text makes them
// (regular style, no outline: the show uses no other).
#pragma once

#include "gfx/web/Color.hpp"
#include "gfx/web/Font.hpp"
#include "gfx/web/Rect.hpp"
#include "gfx/web/String.hpp"
#include "gfx/web/Transformable.hpp"
#include "gfx/web/Vertex.hpp"

#include <vector>

namespace gfx
{

class Text : public Transformable
{
  public:
    Text() = default;
    Text(const String& string, const Font& font, unsigned int characterSize = 30);

    void setString(const String& string);
    void setFont(const Font& font);
    void setCharacterSize(unsigned int size);
    void setFillColor(const Color& color);

    const String& getString() const { return m_string; }
    const Font* getFont() const { return m_font; }
    unsigned int getCharacterSize() const { return m_characterSize; }
    const Color& getFillColor() const { return m_fillColor; }

    FloatRect getLocalBounds() const;
    FloatRect getGlobalBounds() const;

    // Six vertices per glyph, two triangles, in the text's own coordinates; texture coordinates in pixels of
    // the font's page for this size.
    const std::vector<Vertex>& getVertices() const;

  private:
    void ensureGeometryUpdate() const;

    String m_string;
    const Font* m_font = nullptr;
    unsigned int m_characterSize = 30;
    Color m_fillColor = Color(255, 255, 255);
    mutable std::vector<Vertex> m_vertices;
    mutable FloatRect m_bounds;
    mutable bool m_geometryNeedUpdate = false;
};

} // namespace gfx
