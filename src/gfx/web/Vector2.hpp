// A 2-D vector with SFML's sf::Vector2 members and operators.
#pragma once

namespace gfx
{

template <typename T> class Vector2
{
  public:
    constexpr Vector2() : x(0), y(0) {}
    constexpr Vector2(T X, T Y) : x(X), y(Y) {}
    // Has to be asked for, since the cast can lose data: (1.9, -1.9) becomes (1, -1) as int.
    template <typename U>
    constexpr explicit Vector2(const Vector2<U>& vector) : x(static_cast<T>(vector.x)), y(static_cast<T>(vector.y))
    {
    }

    T x;
    T y;
};

template <typename T> constexpr Vector2<T> operator-(const Vector2<T>& right)
{
    // Unsigned components wrap: 1 in a Vector2u becomes 4294967295.
    return Vector2<T>(-right.x, -right.y);
}

template <typename T> Vector2<T>& operator+=(Vector2<T>& left, const Vector2<T>& right)
{
    left.x += right.x;
    left.y += right.y;
    return left;
}

template <typename T> Vector2<T>& operator-=(Vector2<T>& left, const Vector2<T>& right)
{
    left.x -= right.x;
    left.y -= right.y;
    return left;
}

template <typename T> constexpr Vector2<T> operator+(const Vector2<T>& left, const Vector2<T>& right)
{
    return Vector2<T>(left.x + right.x, left.y + right.y);
}

template <typename T> constexpr Vector2<T> operator-(const Vector2<T>& left, const Vector2<T>& right)
{
    return Vector2<T>(left.x - right.x, left.y - right.y);
}

template <typename T> constexpr Vector2<T> operator*(const Vector2<T>& left, T right)
{
    return Vector2<T>(left.x * right, left.y * right);
}

template <typename T> constexpr Vector2<T> operator*(T left, const Vector2<T>& right)
{
    return Vector2<T>(right.x * left, right.y * left);
}

template <typename T> constexpr Vector2<T> operator/(const Vector2<T>& left, T right)
{
    // Integer components truncate toward zero, 7 / 2 giving 3, and must not be divided by 0.
    return Vector2<T>(left.x / right, left.y / right);
}

template <typename T> constexpr bool operator==(const Vector2<T>& left, const Vector2<T>& right)
{
    // Exact comparison without tolerance; a NaN component makes a vector unequal even to itself.
    return left.x == right.x && left.y == right.y;
}

template <typename T> constexpr bool operator!=(const Vector2<T>& left, const Vector2<T>& right)
{
    return !(left == right);
}

using Vector2i = Vector2<int>;
using Vector2u = Vector2<unsigned int>;
using Vector2f = Vector2<float>;

} // namespace gfx
