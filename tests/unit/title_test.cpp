// The title and the date (scenes/Title.cpp): letters on the beat and their rainbow hues.
#include "scenes/Opening.hpp"

#include <gtest/gtest.h>

#include <cstdint>

using namespace opening;

TEST(Title, OneLetterPerBeatFromSixteen)
{
    const struct
    {
        float beat;
        int letters;
    } cases[] = {{15.99f, 0}, {16.f, 1}, {17.5f, 2}, {20.99f, 5}, {21.f, 6}, {47.f, 6}, {56.f, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(titleLetterCount(c.beat, 6), c.letters) << "beat " << c.beat;
}

TEST(Title, FixedRainbowAcrossTheLetters)
{
    const int hues[] = {0, 35, 71, 106, 140, 172};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fixedTitleHue(i), hues[i]) << "letter " << i;
}

TEST(Title, RunningRainbowFollowsTheBeatAndTruncatesTowardZero)
{
    const struct
    {
        int index;
        float beat;
        int hue;
    } cases[] = {{0, 28.f, 97},
                 {5, 28.f, -80},
                 {0, 30.f, -355},
                 {3, 40.f, 185},
                 // sin is about -0.0098 here: the hue is 0, not -1.
                 {0, 31.4159f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(runningTitleHue(c.index, c.beat), c.hue) << "letter " << c.index << " beat " << c.beat;
}

TEST(DateLine, OneCharacterPerHalfBeatFromThirtyTwo)
{
    const struct
    {
        float beat;
        int characters;
    } cases[] = {{32.f, 1}, {32.49f, 1}, {32.5f, 2}, {37.25f, 11}, {42.99f, 22}, {43.f, 23}, {50.f, 23}};
    for (const auto& c : cases)
        EXPECT_EQ(dateCharacterCount(c.beat, 23), c.characters) << "beat " << c.beat;
}

TEST(DateLine, HueContinuesTheTitleSevenGlyphsOn)
{
    const struct
    {
        int index;
        float beat;
        int hue;
    } cases[] = {{0, 32.f, 345}, {1, 32.f, 353}, {22, 32.f, -120}, {0, 37.25f, 89}, {22, 44.f, 79}};
    for (const auto& c : cases)
        EXPECT_EQ(dateHue(c.index, c.beat), c.hue) << "character " << c.index << " beat " << c.beat;
    // Seven glyph steps on: the date's first character has the hue a seventh title letter would have.
    EXPECT_EQ(dateHue(0, 30.f), runningTitleHue(7, 30.f));
}
