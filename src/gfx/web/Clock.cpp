// Clock: microseconds of the steady clock (performance.now() in a browser), never the wall clock.
#include "gfx/web/Clock.hpp"

#include <chrono>

namespace gfx
{
namespace
{
Time now()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return microseconds(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}
} // namespace

Clock::Clock() : m_startTime(now())
{
}

Time Clock::getElapsedTime() const
{
    return now() - m_startTime;
}

Time Clock::restart()
{
    const Time current = now();
    const Time elapsed = current - m_startTime;
    m_startTime = current;
    return elapsed;
}

} // namespace gfx
