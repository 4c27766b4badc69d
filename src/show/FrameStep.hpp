// One frame of the show, the same in every program that plays it: events, picture, present.
#pragma once

#include <functional>

class Intro;

namespace show
{

class FrameStep
{
  public:
    // The window's frame, presented by Application::present.
    explicit FrameStep(Intro& intro);
    // A frame drawn into the intro's target elsewhere (capture's texture): `show` shows the finished picture and
    // may read it back; the present then clears the target for the next frame as the window's does.
    FrameStep(Intro& intro, std::function<void()> show);

    // Runs one frame on the intro's target: its events, the scenes, the present. False once the show has ended
    // (Escape, the window closed, a scene that cannot go on); a program that runs to its own length reads nothing
    // into it.
    bool step();

  private:
    Intro& m_intro;
    std::function<void()> m_present;
    bool m_begun = false;
};

} // namespace show
