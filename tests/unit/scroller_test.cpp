// The sine scroller (scenes/Scroller.cpp): its drift, sway and wild stretch, and each glyph's hue and place.
#include "scenes/Finale.hpp"
#include "scenes/Toolkit.hpp"

#include <gtest/gtest.h>

namespace
{

TEST(ScrollerStep, DriftsTenAFrameAndSwaysMoreTowardTheBreak)
{
    struct Case
    {
        std::int32_t scrollX;
        float beat;
        std::int32_t expected;
    };
    const Case cases[] = {
        {800, 48.f, 790},      // no sway yet: exactly 10 to the left
        {800, 50.f, 794},      // 794.68: sway against the drift, truncated
        {0, 51.f, -23},        // -23.10 truncated toward zero, not down to -24
        {-1000, 49.5f, -1002}, // -1002.65
        {100, 51.9f, 101},     // a step to the right near the break
    };
    for (const Case& c : cases)
        EXPECT_EQ(finale::driftedScrollX(c.scrollX, c.beat, c.beat), c.expected) << c.scrollX << " at " << c.beat;
}

TEST(ScrollerStep, SwayAndSineTakeTheirOwnReadsOfTheBeat)
{
    // The sway beat only scales the sway, the phase beat only sets its phase: with the sway beat at 48 the phase
    // cannot matter.
    EXPECT_EQ(finale::driftedScrollX(800, 48.f, 50.f), 790);
    EXPECT_EQ(finale::driftedScrollX(800, 50.f, 48.f), 783); // 800 - (sin(480) * 2 * 5 + 10) = 783.84
}

TEST(ScrollerStep, WildPositionFromTheBreakOn)
{
    struct Case
    {
        float beat;
        std::int32_t expected;
    };
    const Case cases[] = {
        {52.f, -9995}, {52.5f, -1628}, {53.f, 4425}, {53.25f, -7246}, {53.4f, -1758},
    };
    for (const Case& c : cases)
        EXPECT_EQ(finale::wildScrollX(c.beat, c.beat), c.expected) << c.beat;
}

TEST(ScrollerStep, PositionsTruncateTowardZero)
{
    EXPECT_EQ(finale::toScrollX(789.7), 789);
    EXPECT_EQ(finale::toScrollX(-13.4), -13);
    EXPECT_EQ(finale::toScrollX(-0.9), 0);
}

TEST(ScrollerGlyph, HueWaveAndPlaceFollowIndexAndBeat)
{
    struct Case
    {
        std::size_t index;
        float beat;
        int hue;
        float y;
    };
    const Case cases[] = {
        {0, 48.f, -276, 473.111084f}, // -276.57: negative hues truncate toward zero
        {10, 50.f, 241, 534.531982f},
        {281, 53.f, -197, 524.004028f},
        {7, 49.25f, -111, 513.128906f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(finale::glyphHue(c.index, c.beat), c.hue) << c.index << " at " << c.beat;
        EXPECT_FLOAT_EQ(finale::glyphY(c.index, c.beat), c.y) << c.index << " at " << c.beat;
    }
    EXPECT_EQ(glyphX(-10, 0), -10.f);
    EXPECT_EQ(glyphX(-10, 1), 10.f);
    EXPECT_EQ(glyphX(-9995, 281), -4375.f);
}

TEST(ScrollerGlyph, WaveStaysInItsBandAndHuesWithinATurn)
{
    for (float beat = 47.f; beat < 55.f; beat += 0.013f)
        for (std::size_t i = 0; i < 282; ++i)
        {
            const float y = finale::glyphY(i, beat);
            ASSERT_GE(y, 465.f) << i << " at " << beat;
            ASSERT_LE(y, 535.f) << i << " at " << beat;
            const int hue = finale::glyphHue(i, beat);
            ASSERT_GE(hue, -360);
            ASSERT_LE(hue, 360);
        }
}

} // namespace
