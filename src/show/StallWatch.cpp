// The stalled-device watch of the frame loop.
#include "show/StallWatch.hpp"

namespace show
{

StallWatch::Verdict StallWatch::look(int track, gfx::Time offset, gfx::Time now)
{
    if (track != m_track)
    {
        // A track that has just started reads 0 until its first mixing period; it gets its own grace.
        const bool movedBefore = m_moved || (m_track != noTrack && m_offset != gfx::Time::Zero);
        m_track = track;
        m_offset = offset;
        m_since = now;
        m_moved = movedBefore;
        return Fine;
    }
    if (track == noTrack)
        return Fine;
    if (offset != m_offset)
    {
        m_moved = true;
        m_offset = offset;
        m_since = now;
        return Fine;
    }
    if ((now - m_since).asSeconds() < limitSeconds)
        return Fine;
    return m_moved ? Stalled : NeverPlayed;
}

void StallWatch::restartAt(gfx::Time now)
{
    m_since = now;
}

} // namespace show
