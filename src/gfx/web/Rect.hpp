// An axis-aligned rectangle as left, top, width and height, as SFML's sf::Rect.
#pragma once

namespace gfx
{

// Stores an origin and a size exactly as given, without normalising a negative width or height.
template <typename T> class Rect
{
  public:
    constexpr Rect() : left(0), top(0), width(0), height(0) {}
    constexpr Rect(T rectLeft, T rectTop, T rectWidth, T rectHeight)
        : left(rectLeft), top(rectTop), width(rectWidth), height(rectHeight)
    {
    }

    T left;
    T top;
    T width;
    T height;
};

// Compares the stored fields exactly, with no tolerance for floats; (0, 0, 10, 10) and (10, 10,
// -10, -10) differ though they span the same area.
template <typename T> constexpr bool operator==(const Rect<T>& l, const Rect<T>& r)
{
    return l.left == r.left && l.top == r.top && l.width == r.width && l.height == r.height;
}

template <typename T> constexpr bool operator!=(const Rect<T>& l, const Rect<T>& r)
{
    return !(l == r);
}

using IntRect = Rect<int>;
using FloatRect = Rect<float>;

} // namespace gfx
