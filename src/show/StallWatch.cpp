// The stalled-device watch of the frame loop.
#include "show/StallWatch.hpp"

#include <algorithm>

namespace show
{

StallWatch::Verdict StallWatch::look(int track, gfx::Time offset, gfx::Time now)
{
    const gfx::Time ran = std::min(now - m_lastLook, gfx::seconds(longestFrameSeconds));
    m_lastLook = now;
    if (track != m_track)
    {
        // A track that has just started reads 0 until its first mixing period; it gets its own grace.
        const bool movedBefore = m_moved || (m_track != noTrack && m_offset != gfx::Time::Zero);
        m_track = track;
        m_offset = offset;
        m_still = gfx::Time::Zero;
        m_moved = movedBefore;
        return Fine;
    }
    if (track == noTrack)
        return Fine;
    if (offset != m_offset)
    {
        m_moved = true;
        m_offset = offset;
        m_still = gfx::Time::Zero;
        return Fine;
    }
    m_still += ran;
    if (m_still.asSeconds() < limitSeconds)
        return Fine;
    return m_moved ? Stalled : NeverPlayed;
}

} // namespace show
