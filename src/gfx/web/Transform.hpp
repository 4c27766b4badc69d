// A 3x3 affine transform kept as a 4x4 column-major matrix, with SFML's sf::Transform arithmetic, so points
// land on the same floats as they would through SFML.
#pragma once

#include "gfx/web/Rect.hpp"
#include "gfx/web/Vector2.hpp"

namespace gfx
{

class Transform
{
  public:
    Transform();
    Transform(float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21, float a22);

    const float* getMatrix() const { return m_matrix; }
    Vector2f transformPoint(float x, float y) const;
    Vector2f transformPoint(const Vector2f& point) const { return transformPoint(point.x, point.y); }
    FloatRect transformRect(const FloatRect& rectangle) const;
    Transform& combine(const Transform& transform);
    Transform& translate(float x, float y);
    // The identity for a transform that cannot be undone, as SFML.
    Transform getInverse() const;

    static const Transform Identity;

  private:
    float m_matrix[16];
};

Transform operator*(const Transform& left, const Transform& right);
Transform& operator*=(Transform& left, const Transform& right);

} // namespace gfx
