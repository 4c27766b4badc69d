// A position in the world for the drawn objects: sf::Transformable without origin, rotation or scale,
// which the show never sets.
#pragma once

#include "gfx/web/Transform.hpp"
#include "gfx/web/Vector2.hpp"

namespace gfx
{

class Transformable
{
  public:
    void setPosition(float x, float y) { m_position = Vector2f(x, y); }
    void setPosition(const Vector2f& position) { m_position = position; }
    const Vector2f& getPosition() const { return m_position; }

    // sf::Transformable's matrix with origin 0, angle 0 and scale 1: the same floats, a plain translation.
    Transform getTransform() const { return Transform(1.f, -0.f, m_position.x, 0.f, 1.f, m_position.y, 0.f, 0.f, 1.f); }

  private:
    Vector2f m_position;
};

} // namespace gfx
