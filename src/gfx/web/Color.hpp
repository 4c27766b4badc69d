// An RGBA colour of 8-bit channels, as SFML's sf::Color.
#pragma once

#include <cstdint>

namespace gfx
{

// Holds a colour as four plain bytes that callers read and write directly; equality compares all
// four, so two colours differing just in alpha are unequal.
class Color
{
  public:
    // Opaque black, unlike Transparent, whose alpha is 0.
    constexpr Color() : r(0), g(0), b(0), a(255) {}
    constexpr Color(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255)
        : r(red), g(green), b(blue), a(alpha)
    {
    }

    static const Color Black;
    static const Color White;
    static const Color Transparent;

    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    std::uint8_t a;
};

// Defined after the class because Color is incomplete inside its own body; inline lets several
// sources include the header.
inline constexpr Color Color::Black(0, 0, 0);
inline constexpr Color Color::White(255, 255, 255);
inline constexpr Color Color::Transparent(0, 0, 0, 0);

constexpr bool operator==(const Color& left, const Color& right)
{
    return left.r == right.r && left.g == right.g && left.b == right.b && left.a == right.a;
}

constexpr bool operator!=(const Color& left, const Color& right)
{
    return !(left == right);
}

} // namespace gfx
