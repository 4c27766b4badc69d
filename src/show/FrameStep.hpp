// One frame of the show, the same in every program that plays it: events, picture, present.
#pragma once

#include <functional>

class Intro;

namespace show
{

class FrameStep
{
  public:
    // The window's frame: its events, the picture, and the window's present.
    explicit FrameStep(Intro& intro);
    // A frame presented elsewhere (capture's texture): `present` shows the finished picture.
    FrameStep(Intro& intro, std::function<void()> present);

    // Runs one frame on the intro's target, from a clear picture. False once the show has ended (Escape, the
    // window closed, a scene that cannot go on); a program that runs to its own length reads nothing into it.
    bool step();

  private:
    Intro& m_intro;
    std::function<void()> m_present;
};

} // namespace show
