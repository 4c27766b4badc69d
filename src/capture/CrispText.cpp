// CrispText: the web backend's crisp glyphs (gfx/Crisp.hpp) over SFML's own font pages.
#include "capture/CrispText.hpp"

#include "gfx/Crisp.hpp"

#include <vector>

// Glyph images come from the font page at the raster size, pen positions from the text's own
// character size, and the view and viewport tie the two together. The whole text is gathered as
// triangles first, so it costs one draw call.
void capture::drawCrispText(sf::RenderTarget& target, const sf::Text& text)
{
    const sf::Font* font = text.getFont();
    if (font == nullptr)
        return;
    const sf::View& view = target.getView();
    const sf::IntRect viewport = target.getViewport(view);
    const gfx::crisp::PixelGrid grid =
        gfx::crisp::pixelGrid(viewport.left, viewport.top, viewport.width, viewport.height, view.getCenter().x,
                              view.getCenter().y, view.getSize().x, view.getSize().y);
    const unsigned int rasterSize = gfx::crisp::rasterSize(text.getCharacterSize(), grid.scale);
    if (rasterSize == text.getCharacterSize())
    {
        target.draw(text);
        return;
    }

    // Kept between calls: the scroller draws hundreds of one-glyph texts a frame.
    static std::vector<sf::Vertex> vertices;
    // Clearing keeps the capacity for the next text. The buffer is shared by every call, so two
    // threads must not be in here at once.
    vertices.clear();
    const sf::Color color = text.getFillColor();
    const sf::Transform& transform = text.getTransform();
    gfx::crisp::forEachPen(*font, text.getString(), text.getCharacterSize(),
                           [&](sf::Uint32 codePoint, float penX, float penY)
                           {
                               const sf::Glyph& glyph = font->getGlyph(codePoint, rasterSize, false);
                               // A space has an empty rectangle and adds no quad.
                               if (glyph.textureRect.width <= 0 || glyph.textureRect.height <= 0)
                                   return;
                               // Only the pen goes through the text's transform: glyphQuad is
                               // given the resulting point and not the transform itself.
                               const sf::Vector2f pen = transform.transformPoint(penX, penY);
                               const gfx::crisp::Quad quad = gfx::crisp::glyphQuad(
                                   grid, pen.x, pen.y, glyph.bounds.left, glyph.bounds.top, glyph.textureRect.left,
                                   glyph.textureRect.top, glyph.textureRect.width, glyph.textureRect.height);
                               const sf::Vertex corners[] = {{{quad.left, quad.top}, color, {quad.u1, quad.v1}},
                                                             {{quad.right, quad.top}, color, {quad.u2, quad.v1}},
                                                             {{quad.left, quad.bottom}, color, {quad.u1, quad.v2}},
                                                             {{quad.right, quad.bottom}, color, {quad.u2, quad.v2}}};
                               // Triangles 0-1-2 and 2-1-3 share the edge from top right to bottom
                               // left, six vertices a glyph.
                               for (int corner : {0, 1, 2, 2, 1, 3})
                                   vertices.push_back(corners[corner]);
                           });
    if (vertices.empty())
        return;
    sf::RenderStates states;
    // After the glyphs: loading them may have grown the page.
    states.texture = &font->getTexture(rasterSize);
    // The states carry no transform, because the pens already had the text's applied; passing it
    // here would apply it twice.
    target.draw(vertices.data(), vertices.size(), sf::Triangles, states);
}
