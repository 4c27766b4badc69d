// The real frame loop on a device that takes the jingle and then no more samples: the show must not stand
// on a frozen clock. Each run leaves the process as the intro would, so each is a death test.
#include "app/Intro.hpp"
#include "intro/Run.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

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

[[noreturn]] void runStanding(float standAt)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    Intro intro;
    StandingTimeline standing(intro, standAt);
    intro.m_timeline = &standing;
    std::exit(runIntro(intro, false) + 10); // a run that returns instead of leaving shows as 10 or 11
}
} // namespace

TEST(StalledDeviceDeathTest, AJingleThatNeverMovesEndsTheRunWithOneLine)
{
    EXPECT_EXIT(runStanding(0.f), ::testing::ExitedWithCode(1),
                "vimbra-invitation: the audio output device plays nothing\n");
}

TEST(StalledDeviceDeathTest, AJingleThatStopsMovingGoesOnToTheInvitationAndLeavesWithZero)
{
    EXPECT_EXIT(runStanding(1.f), ::testing::ExitedWithCode(0),
                "vimbra-invitation: the audio output stopped playing; going on to the invitation without sound\n");
}
