// The real frame loop on a device that takes the jingle and then no more samples: the show must not stand
// on a frozen clock, and a failure is shown only once the window has gone. Each run leaves the process as the
// intro would, so each is a death test.
#include "app/Intro.hpp"
#include "intro/Run.hpp"
#include "platform/Report.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// The window of the run under test, while there is one.
const gfx::Window* runWindow = nullptr;
} // namespace

// Stands in for the platform's failure box (Windows' message box; nothing on Linux): says whether it would
// have come up over the intro's window.
namespace platform
{
void showFailure(const char*, const char*)
{
    if (runWindow)
        std::fprintf(stderr, "box shown %s\n",
                     runWindow->isOpen() ? "over the open window" : "after the window closed");
}
} // namespace platform

namespace
{
// The live show, but the jingle's offset stops moving at `standAt` seconds, as a stuck device leaves it.
class StandingTimeline : public Timeline
{
  public:
    StandingTimeline(Intro& intro, float standAt) : m_intro(intro), m_standAt(sf::seconds(standAt)) {}

    sf::Time jingleOffset() const override { return std::min(m_intro.m_liveTimeline.jingleOffset(), m_standAt); }
    sf::Time musicOffset() const override { return m_intro.m_liveTimeline.musicOffset(); }
    bool musicFinished() const override { return m_intro.m_liveTimeline.musicFinished(); }
    void startJingle() override { m_intro.m_liveTimeline.startJingle(); }
    void handOver() override { m_intro.m_liveTimeline.handOver(); }

    // Only the invitation reads the wall clock: the viewer, having seen it, closes the window.
    std::chrono::system_clock::time_point wallClock() const override
    {
        m_intro.m_window.close();
        return std::chrono::system_clock::now();
    }

  private:
    Intro& m_intro;
    sf::Time m_standAt;
};

// The live show, but the jingle is never started: the first frame finds no sound playing.
class UnstartedTimeline : public StandingTimeline
{
  public:
    using StandingTimeline::StandingTimeline;
    void startJingle() override {}
};

template <class Standing> [[noreturn]] void runStanding(float standAt)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    Intro intro;
    runWindow = &intro.m_window;
    Standing standing(intro, standAt);
    intro.m_timeline = &standing;
    std::exit(runIntro(intro, false, nullptr) + 10); // a run that returns instead of leaving shows as 10 or 11
}
} // namespace

TEST(StalledDeviceDeathTest, AJingleThatNeverMovesEndsTheRunWithOneLineAfterTheWindow)
{
    EXPECT_EXIT(runStanding<StandingTimeline>(0.f), ::testing::ExitedWithCode(1),
                "vimbra-invitation: the audio output device plays nothing\nbox shown after the window closed\n");
}

TEST(StalledDeviceDeathTest, AJingleThatNeverStartsEndsTheRunWithOneLineAfterTheWindow)
{
    EXPECT_EXIT(runStanding<UnstartedTimeline>(0.f), ::testing::ExitedWithCode(11),
                "vimbra-invitation: no audio output device\nbox shown after the window closed\n");
}

TEST(StalledDeviceDeathTest, AJingleThatStopsMovingGoesOnToTheInvitationAndLeavesWithZero)
{
    EXPECT_EXIT(runStanding<StandingTimeline>(1.f), ::testing::ExitedWithCode(0),
                "vimbra-invitation: the audio output stopped playing; going on to the invitation without sound\n");
}
