// The frame loop's watch for a sound device that takes a track and then no more samples.
#include "show/StallWatch.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using show::StallWatch;

// One frame: the track that should be playing, its offset and the frame's time, all in milliseconds.
struct Frame
{
    int track;
    int offsetMs;
    int nowMs;
};

struct StallCase
{
    const char* name;
    std::vector<Frame> frames;
    StallWatch::Verdict last; // what the last frame gives; every earlier frame must be Fine
};

std::vector<Frame> frozenAt(int track, int offsetMs, int fromMs, int toMs)
{
    std::vector<Frame> frames;
    for (int now = fromMs; now <= toMs; now += 100)
        frames.push_back({track, offsetMs, now});
    return frames;
}

std::vector<Frame> join(std::vector<Frame> a, const std::vector<Frame>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const StallCase cases[] = {
    {"JingleThatNeverMovesAfterTwoSeconds", frozenAt(1, 0, 0, 2000), StallWatch::NeverPlayed},
    {"JingleStillWithinItsGrace", frozenAt(1, 0, 0, 1900), StallWatch::Fine},
    {"JingleThatMovesEveryMixingPeriod", {{1, 0, 0}, {1, 23, 1900}, {1, 23, 3800}, {1, 46, 3900}}, StallWatch::Fine},
    {"JingleThatMovedThenStood", join({{1, 0, 0}, {1, 500, 500}}, frozenAt(1, 500, 600, 2500)), StallWatch::Stalled},
    // The soundtrack reads 0 until its first period: the hand-over starts a fresh grace, not the jingle's.
    {"HandOverGivesTheSoundtrackItsOwnGrace", join({{1, 0, 0}, {1, 3990, 3990}}, frozenAt(2, 0, 4000, 5900)),
     StallWatch::Fine},
    {"SoundtrackThatNeverStartsAfterAMovingJingle", join({{1, 3990, 3990}}, frozenAt(2, 0, 4000, 6000)),
     StallWatch::Stalled},
    {"NoTrackPlayingIsNeverAStall", frozenAt(0, 0, 0, 60000), StallWatch::Fine},
    // A frame held up for seconds (a busy display server) with the music going on is no stall.
    {"LongFrameWithTheOffsetMoving", {{2, 1000, 1000}, {2, 5000, 5000}, {2, 5023, 5023}}, StallWatch::Fine},
    // The whole process stopped for 3 s with the mixer in it: on going on, the offset moves a period later.
    {"PauseOfTheWholeProcessIsNoStall",
     {{2, 1000, 1000}, {2, 1023, 1017}, {2, 1023, 4017}, {2, 1023, 4034}, {2, 1046, 4051}},
     StallWatch::Fine},
    {"PauseDuringTheJinglesGraceCountsOneFrame", join(frozenAt(1, 0, 0, 1000), frozenAt(1, 0, 4000, 4700)),
     StallWatch::Fine},
    {"JingleThatNeverMovesAcrossAPause", join(frozenAt(1, 0, 0, 1000), frozenAt(1, 0, 4000, 4800)),
     StallWatch::NeverPlayed},
    {"DeviceThatStopsAfterAPause",
     join({{2, 1000, 1000}, {2, 1023, 4000}, {2, 1046, 4017}}, frozenAt(2, 1046, 4100, 6100)), StallWatch::Stalled},
    // A loop that runs but slowly still sees a stopped device, a little later: each second counts a quarter.
    {"FramesASecondApartWithTheOffsetStanding",
     join({{2, 1000, 0}, {2, 1023, 100}}, {{2, 1023, 1100},
                                           {2, 1023, 2100},
                                           {2, 1023, 3100},
                                           {2, 1023, 4100},
                                           {2, 1023, 5100},
                                           {2, 1023, 6100},
                                           {2, 1023, 7100},
                                           {2, 1023, 8100}}),
     StallWatch::Stalled},
};

class StallWatchTest : public ::testing::TestWithParam<StallCase>
{
};
} // namespace

TEST_P(StallWatchTest, VerdictOfTheLastFrame)
{
    StallWatch watch;
    const std::vector<Frame>& frames = GetParam().frames;
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        const Frame& f = frames[i];
        const StallWatch::Verdict verdict =
            watch.look(f.track, sf::milliseconds(f.offsetMs), sf::milliseconds(f.nowMs));
        if (i + 1 < frames.size())
            ASSERT_EQ(verdict, StallWatch::Fine) << "frame " << i << " at " << f.nowMs << " ms";
        else
            EXPECT_EQ(verdict, GetParam().last);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, StallWatchTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<StallCase>& info) { return info.param.name; });
