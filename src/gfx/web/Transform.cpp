// Transform: the same products and sums in the same order as sf::Transform, for bit-equal results.
#include "gfx/web/Transform.hpp"

#include <algorithm>

namespace gfx
{

const Transform Transform::Identity;

// The default is the identity, with ones in slots 0, 5, 10 and 15, the diagonal of the 4x4.
Transform::Transform() : m_matrix{1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f}
{
}

// Arguments come row by row but are stored by column: the translation a02, a12 lands in slots 12
// and 13, the bottom row in 3, 7 and 15. Slot 10 stays 1, so z passes through unchanged.
Transform::Transform(float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21, float a22)
    : m_matrix{a00, a10, 0.f, a20, a01, a11, 0.f, a21, 0.f, 0.f, 1.f, 0.f, a02, a12, 0.f, a22}
{
}

Vector2f Transform::transformPoint(float x, float y) const
{
    // There is no divide by w, so the result is right only while the bottom row is 0, 0, 1.
    return Vector2f(m_matrix[0] * x + m_matrix[4] * y + m_matrix[12], m_matrix[1] * x + m_matrix[5] * y + m_matrix[13]);
}

Transform Transform::getInverse() const
{
    const float* m = m_matrix;
    const float det = m[0] * (m[15] * m[5] - m[7] * m[13]) - m[1] * (m[15] * m[4] - m[7] * m[12]) +
                      m[3] * (m[13] * m[4] - m[5] * m[12]);
    // No epsilon: a determinant may really be tiny.
    if (det == 0.f)
        return Identity;
    // The adjugate over the determinant. For a translation by (5, 7) det is 1 and the third
    // argument is 7 * 0 - 1 * 5 = -5, which undoes the x shift.
    return Transform(
        (m[15] * m[5] - m[7] * m[13]) / det, -(m[15] * m[4] - m[7] * m[12]) / det, (m[13] * m[4] - m[5] * m[12]) / det,
        -(m[15] * m[1] - m[3] * m[13]) / det, (m[15] * m[0] - m[3] * m[12]) / det, -(m[13] * m[0] - m[1] * m[12]) / det,
        (m[7] * m[1] - m[3] * m[5]) / det, -(m[7] * m[0] - m[3] * m[4]) / det, (m[5] * m[0] - m[1] * m[4]) / det);
}

FloatRect Transform::transformRect(const FloatRect& rectangle) const
{
    // All four corners are needed, as a negative scale swaps edges: with y scaled by -1, top 0 and
    // height 10 become top -10 and height 10.
    const Vector2f points[] = {transformPoint(rectangle.left, rectangle.top),
                               transformPoint(rectangle.left, rectangle.top + rectangle.height),
                               transformPoint(rectangle.left + rectangle.width, rectangle.top),
                               transformPoint(rectangle.left + rectangle.width, rectangle.top + rectangle.height)};

    // Starting from a corner rather than zero keeps the origin out of the box.
    float left = points[0].x;
    float top = points[0].y;
    float right = points[0].x;
    float bottom = points[0].y;
    for (int i = 1; i < 4; ++i)
    {
        left = std::min(left, points[i].x);
        right = std::max(right, points[i].x);
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    return FloatRect(left, top, right - left, bottom - top);
}

// Multiplies on the right, so points go through the argument first and then through the old
// matrix.
Transform& Transform::combine(const Transform& transform)
{
    const float* a = m_matrix;
    // Both pointers may name the same matrix: the product is complete in a temporary before it is
    // assigned.
    const float* b = transform.m_matrix;

    *this = Transform(a[0] * b[0] + a[4] * b[1] + a[12] * b[3], a[0] * b[4] + a[4] * b[5] + a[12] * b[7],
                      a[0] * b[12] + a[4] * b[13] + a[12] * b[15], a[1] * b[0] + a[5] * b[1] + a[13] * b[3],
                      a[1] * b[4] + a[5] * b[5] + a[13] * b[7], a[1] * b[12] + a[5] * b[13] + a[13] * b[15],
                      a[3] * b[0] + a[7] * b[1] + a[15] * b[3], a[3] * b[4] + a[7] * b[5] + a[15] * b[7],
                      a[3] * b[12] + a[7] * b[13] + a[15] * b[15]);
    return *this;
}

// The offset applies before what is already there: after a scale of 2, translate(5, 0) sends (1,
// 0) to (12, 0).
Transform& Transform::translate(float x, float y)
{
    return combine(Transform(1, 0, x, 0, 1, y, 0, 0, 1));
}

Transform operator*(const Transform& left, const Transform& right)
{
    return Transform(left).combine(right);
}

Transform& operator*=(Transform& left, const Transform& right)
{
    return left.combine(right);
}

} // namespace gfx
