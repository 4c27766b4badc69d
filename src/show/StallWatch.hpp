// Notices a sound device that took a track and stopped taking samples: its playing offset stands still
// while frames go on.
#pragma once

#include "gfx/System.hpp"

namespace show
{

class StallWatch
{
  public:
    // The track number that stands for no track playing.
    static constexpr int noTrack = 0;

    // How long an offset may stand still on a playing track: far beyond a mixing period or a slow frame.
    static constexpr float limitSeconds = 2.f;

    enum Verdict
    {
        Fine,
        NeverPlayed, // the track has not moved since it started: the device takes nothing at all
        Stalled      // the track moved, then stood still: the device stopped taking samples
    };

    // One look per frame: which track should be playing (noTrack for none) and its offset, at the frame's time.
    Verdict look(int track, gfx::Time offset, gfx::Time now);
    // The track was held on purpose until `now`: its stillness so far counts for nothing.
    void restartAt(gfx::Time now);

  private:
    int m_track = noTrack;
    gfx::Time m_offset;
    gfx::Time m_since;
    bool m_moved = false;
};

} // namespace show
