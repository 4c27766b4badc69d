// The raster bars (scenes/RasterBars.cpp): where the beat puts each bar, within the upper band.
#include "scenes/Finale.hpp"

#include <gtest/gtest.h>

namespace
{

// Hues 1 and 331 are the two ends of the row that the next test walks in steps of 30.
TEST(RasterBars, FirstAndLastBarStandWhereTheBeatPutsThem)
{
    struct Case
    {
        int hue;
        float beat;
        float y;
    };
    const Case cases[] = {
        {1, 52.f, 107.212776f},
        {331, 52.f, 50.0122986f},
        {1, 53.f, 179.667114f},
        {331, 53.f, 69.6900940f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(finale::barY(c.hue, c.beat), c.y) << c.hue << " at " << c.beat;
}

TEST(RasterBars, EveryBarStaysInTheUpperBand)
{
    // The fine step tries some 4,300 beats for each of twelve bars, on both sides of beat 52. The
    // lower limit applies to y plus 10, and ASSERT stops at the first bar outside instead of
    // reporting thousands.
    for (float beat = 51.f; beat < 54.f; beat += 0.0007f)
        for (int hue = 1; hue < 360; hue += 30)
        {
            const float y = finale::barY(hue, beat);
            ASSERT_GE(y, 50.f);
            ASSERT_LE(y + 10.f, 360.f);
        }
}

} // namespace
