// The music clock the scenes read: jingle time, beat position and bar index, afresh at every call.
#include "scenes/Clock.hpp"
#include "app/Intro.hpp"

float Intro::jingleTime() const
{
    return m_timeline->jingleOffset().asSeconds();
}

float Intro::beatPosition() const
{
    return clock_math::beatPositionAt(m_timeline->musicOffset().asSeconds(), m_bpm);
}

std::uint64_t Intro::barIndex() const
{
    return clock_math::barIndexAt(beatPosition());
}
