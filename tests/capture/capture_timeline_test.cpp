// The capture's frame timeline (capture/CaptureTimeline.cpp): the music clock stepped by frames, the sample-exact
// hand-over, and the wall clock that runs with the video.
#include "capture/CaptureTimeline.hpp"
#include "capture/Options.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace
{
using namespace capture;
using std::chrono::system_clock;

std::int64_t unixMicros(system_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

TEST(CaptureTimeline, TheWallClockHoldsTheLongestCaptureFromTheLastMomentAccepted)
{
    system_clock::time_point start;
    ASSERT_EQ(parseIsoTime("2261-12-31T23:59:59.999999-23:59", start), IsoTime::Parsed);
    CaptureTimeline timeline(44100, 44100 * 60, start);
    // A day's hold after an hour of show, far beyond the show's 37 seconds.
    const std::int64_t frames = (86400 + 3600) * 60;
    timeline.setFrame(frames);
    EXPECT_EQ(unixMicros(timeline.wallClock()), 9214732739999999 + (86400 + 3600) * std::int64_t{1000000});
}

TEST(CaptureTimeline, StepsTheMusicClockByFramesAndHandsOverSampleExact)
{
    const std::int64_t musicSamples = 1000;
    const system_clock::time_point start = system_clock::time_point(std::chrono::seconds(1000));
    CaptureTimeline timeline(44100, musicSamples, start);
    EXPECT_EQ(timeline.jingleOffset(), sf::Time::Zero);
    EXPECT_EQ(timeline.musicOffset(), sf::Time::Zero);
    EXPECT_FALSE(timeline.musicFinished());

    timeline.setFrame(0);
    timeline.startJingle();
    timeline.setFrame(240);
    EXPECT_EQ(timeline.jingleOffset(), sf::seconds(4.f)); // 240 frames of 735 samples
    EXPECT_EQ(timeline.jingleSampleAt(240 * 735 - 1), 240 * 735 - 1);
    timeline.handOver();
    EXPECT_EQ(timeline.jingleOffset(), sf::Time::Zero); // stopped, as a real sound reads
    EXPECT_EQ(timeline.musicOffset(), sf::Time::Zero);
    // The hand-over frame's first sample is the soundtrack's first.
    EXPECT_EQ(timeline.jingleSampleAt(240 * 735), -1);
    EXPECT_EQ(timeline.musicSampleAt(240 * 735 - 1), -1);
    EXPECT_EQ(timeline.musicSampleAt(240 * 735), 0);

    timeline.setFrame(241);
    EXPECT_EQ(timeline.musicOffset(), sf::microseconds(16666)); // 735 samples, truncated to whole microseconds
    EXPECT_FALSE(timeline.musicFinished());
    timeline.setFrame(242); // 1470 samples: past the end of a 1000-sample track
    EXPECT_EQ(timeline.musicOffset(), sf::microseconds(1000 * 1000000 / 44100));
    EXPECT_TRUE(timeline.musicFinished());
    EXPECT_EQ(timeline.musicSampleAt(240 * 735 + 999), 999);
    EXPECT_EQ(timeline.musicSampleAt(240 * 735 + 1000), -1); // silence after the track

    // The wall clock runs with the video: frame 60 is one second after frame 0.
    timeline.setFrame(60);
    EXPECT_EQ(unixMicros(timeline.wallClock()), 1001000000);
    timeline.setFrame(1);
    EXPECT_EQ(unixMicros(timeline.wallClock()), 1000016666);
}
} // namespace
