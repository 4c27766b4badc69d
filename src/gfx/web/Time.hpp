// A span of time in microseconds, as SFML's sf::Time counts it, and its three makers.
#pragma once

#include <cstdint>

namespace gfx
{

// Holds a duration as a signed 64-bit count, so sums, differences and comparisons are exact
// integer work and floats enter only in seconds and asSeconds. The constructor that takes a count
// is private, so code outside goes through the three friend makers, as the operators below do.
class Time
{
  public:
    constexpr Time() : m_microseconds(0) {}

    constexpr float asSeconds() const { return static_cast<float>(m_microseconds) / 1000000.f; }
    // The division truncates toward zero: 1999 microseconds give 1, and -1999 give -1.
    constexpr std::int32_t asMilliseconds() const { return static_cast<std::int32_t>(m_microseconds / 1000); }
    constexpr std::int64_t asMicroseconds() const { return m_microseconds; }

    static const Time Zero;

  private:
    friend constexpr Time seconds(float amount);
    friend constexpr Time milliseconds(std::int32_t amount);
    friend constexpr Time microseconds(std::int64_t amount);

    constexpr explicit Time(std::int64_t microseconds) : m_microseconds(microseconds) {}

    std::int64_t m_microseconds;
};

// Time is incomplete inside its own body, so Zero is only declared there and becomes constexpr
// here.
inline constexpr Time Time::Zero;

constexpr Time seconds(float amount)
{
    // The product is a float with 24 significant bits, so past about 16.8 seconds single
    // microseconds are lost; the cast then drops any fraction.
    return Time(static_cast<std::int64_t>(amount * 1000000));
}

constexpr Time milliseconds(std::int32_t amount)
{
    // Widened before multiplying, since 3000000 ms, fifty minutes, would overflow 32 bits as
    // microseconds.
    return Time(static_cast<std::int64_t>(amount) * 1000);
}

constexpr Time microseconds(std::int64_t amount)
{
    return Time(amount);
}

constexpr bool operator==(Time left, Time right)
{
    return left.asMicroseconds() == right.asMicroseconds();
}
constexpr bool operator!=(Time left, Time right)
{
    return left.asMicroseconds() != right.asMicroseconds();
}
constexpr bool operator<(Time left, Time right)
{
    return left.asMicroseconds() < right.asMicroseconds();
}
constexpr bool operator>(Time left, Time right)
{
    return left.asMicroseconds() > right.asMicroseconds();
}
constexpr bool operator<=(Time left, Time right)
{
    return left.asMicroseconds() <= right.asMicroseconds();
}
constexpr bool operator>=(Time left, Time right)
{
    return left.asMicroseconds() >= right.asMicroseconds();
}

constexpr Time operator-(Time right)
{
    return microseconds(-right.asMicroseconds());
}
constexpr Time operator+(Time left, Time right)
{
    return microseconds(left.asMicroseconds() + right.asMicroseconds());
}
constexpr Time operator-(Time left, Time right)
{
    return microseconds(left.asMicroseconds() - right.asMicroseconds());
}
inline Time& operator+=(Time& left, Time right)
{
    return left = left + right;
}
inline Time& operator-=(Time& left, Time right)
{
    return left = left - right;
}

} // namespace gfx
