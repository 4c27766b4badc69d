// A filled axis-aligned rectangle, as SFML's sf::RectangleShape without outline or texture.
#pragma once

#include "gfx/web/Color.hpp"
#include "gfx/web/Rect.hpp"
#include "gfx/web/Transformable.hpp"
#include "gfx/web/Vector2.hpp"

namespace gfx
{

// Keeps just a size and a fill colour; position and other placement come from the inherited
// transform, which Target::draw combines with the caller's.
class Rectangle : public Transformable
{
  public:
    explicit Rectangle(const Vector2f& size = Vector2f(0.f, 0.f)) : m_size(size) {}

    void setSize(const Vector2f& size) { m_size = size; }
    const Vector2f& getSize() const { return m_size; }
    void setFillColor(const Color& color) { m_fillColor = color; }
    const Color& getFillColor() const { return m_fillColor; }

    // Starts at the origin, before any transform; getGlobalBounds passes this through
    // getTransform.
    FloatRect getLocalBounds() const { return FloatRect(0.f, 0.f, m_size.x, m_size.y); }
    FloatRect getGlobalBounds() const { return getTransform().transformRect(getLocalBounds()); }

  private:
    Vector2f m_size;
    // Opaque white, since the alpha argument defaults to 255.
    Color m_fillColor = Color(255, 255, 255);
};

} // namespace gfx
