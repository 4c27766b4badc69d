// The music clock's arithmetic (scenes/Clock.cpp): beat positions in single precision, whole four-beat bars.
#include "scenes/Clock.hpp"

#include "ShowNumbers.hpp"

#include <gtest/gtest.h>

#include <cstdint>

TEST(MusicClock, BeatPositionIsFormedInSinglePrecision)
{
    // Offsets where the order and precision of the two steps show: double steps narrowed at the end, or the
    // tempo divided first (102 / 60 = 1.7f), give another last bit or the other side of a mark.
    const struct
    {
        float seconds;
        float beat;
    } cases[] = {
        {0.f, 0.f},
        {7.5491533f, 12.83356f},  // double steps give 12.833561
        {31.470587f, 53.499996f}, // the tempo divided first reaches the greetings mark 53.5 already
        {30.294117f, 51.5f},      // the raster-bar mark, which exact arithmetic misses by a millionth
    };
    for (const auto& c : cases)
        EXPECT_EQ(clock_math::beatPositionAt(c.seconds, static_cast<std::int16_t>(showNumbers().tempo)), c.beat)
            << c.seconds << " s";
}

TEST(MusicClock, BarIndexCountsWholeFourBeatBars)
{
    EXPECT_EQ(clock_math::barIndexAt(0.f), 0u);
    EXPECT_EQ(clock_math::barIndexAt(3.99f), 0u);
    EXPECT_EQ(clock_math::barIndexAt(4.f), 1u);
    EXPECT_EQ(clock_math::barIndexAt(15.99f), 3u);
    EXPECT_EQ(clock_math::barIndexAt(15.999999f), 3u);
    EXPECT_EQ(clock_math::barIndexAt(16.f), 4u);
    EXPECT_EQ(clock_math::barIndexAt(56.01f), 14u);
}
