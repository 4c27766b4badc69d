// The watch on a live show's sound, looked at after each frame: a device that never plays, or stops playing,
// must not leave the show's clock standing. The programs that play live sound compose it with their frame;
// capture, whose clock is its own, does not.
#pragma once

#include "gfx/System.hpp"
#include "show/StallWatch.hpp"

class Intro;

namespace show
{

// What a frame found of the show and its sound; the program acts on it (ends, reports, goes on).
enum class FrameVerdict
{
    Running,            // the show goes on
    AudioNeverStarted,  // the first frame started the jingle and it is not playing: the clock would stand still
    DevicePlaysNothing, // the track that should move never did: the device takes no samples at all
    DeviceStopped,      // the device took sound, then stopped: from this frame the show goes on silently
    Ended,              // the show has ended (Escape, the window closed, the last scene)
    EndedWithoutSound   // it has ended after its device stopped, which cannot be closed without waiting for ever
};

class SoundWatch
{
  public:
    explicit SoundWatch(Intro& intro);

    // The verdict on a frame the program ran at `now` on its own frame clock (a clock that stands while the
    // program holds the sound itself, so that hold is no stall); `running` is what the frame said.
    FrameVerdict judge(bool running, gfx::Time now);

  private:
    Intro& m_intro;
    StallWatch m_watch;
    bool m_firstFrame = true;
    bool m_silent = false;
};

} // namespace show
