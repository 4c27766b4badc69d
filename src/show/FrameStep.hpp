// One frame of the show, the same in every program that plays it: events, picture, and a look at its sound.
#pragma once

#include "gfx/System.hpp"
#include "show/StallWatch.hpp"

#include <functional>

class Intro;

namespace show
{

// What one frame found; the program acts on it (ends, reports, goes on).
enum class FrameVerdict
{
    Running,            // the show goes on
    AudioNeverStarted,  // the first frame started the jingle and it is not playing: the clock would stand still
    DevicePlaysNothing, // the track that should move never did: the device takes no samples at all
    DeviceStopped,      // the device took sound, then stopped: from this frame the show goes on silently
    Ended               // the viewer ended the show (Escape, or the window closed)
};

class FrameStep
{
  public:
    // A live show: the window's events and presentation, and a watch on the playing sound.
    explicit FrameStep(Intro& intro);
    // A show drawn elsewhere and heard nowhere (capture): `present` shows the picture; no events, no watch.
    FrameStep(Intro& intro, std::function<void()> present);

    // Runs one frame at `now` on the program's own frame clock.
    FrameVerdict step(gfx::Time now);

    // The program held the sound itself until `now` (a paused audio context): that stillness is no stall.
    void forgetStillness(gfx::Time now);

    // True once the device stopped and the show went on without sound.
    bool silent() const { return m_silent; }

  private:
    FrameVerdict watchSound(gfx::Time now);

    Intro& m_intro;
    std::function<void()> m_present;
    bool m_live = true;
    StallWatch m_watch;
    bool m_firstFrame = true;
    bool m_silent = false;
};

} // namespace show
