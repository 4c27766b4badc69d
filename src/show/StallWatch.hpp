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

    // How long an offset may stand still on a playing track while frames run: far beyond a mixing period or a
    // slow frame.
    static constexpr float limitSeconds = 2.f;
    // Of the time between two looks, at most this much counts towards that: more is the frame loop not running
    // (the whole process stopped and let go on, a debugger), when the device's thread stood with it and may not
    // have moved the offset yet.
    static constexpr float longestFrameSeconds = 0.25f;

    enum Verdict
    {
        Fine,
        NeverPlayed, // the track has not moved since it started: the device takes nothing at all
        Stalled      // the track moved, then stood still: the device stopped taking samples
    };

    // One look per frame: which track should be playing (noTrack for none) and its offset, at the frame's time.
    Verdict look(int track, gfx::Time offset, gfx::Time now);

  private:
    int m_track = noTrack;
    gfx::Time m_offset;
    gfx::Time m_still; // how long the offset has stood, counted on the frames that ran
    gfx::Time m_lastLook;
    bool m_moved = false;
};

} // namespace show
