// The refusal words (scenes/Refusals.cpp): which bar shows its word, how many letters, on which line.
#include "scenes/Clock.hpp"
#include "scenes/Opening.hpp"

#include <gtest/gtest.h>

#include <cstdint>

using namespace opening;

namespace
{
// A bar is four beats long, so beat 3.99 is still bar 0, 4 opens bar 1 and 9.2 lies in bar 2.
struct RefusalCase
{
    float beat;
    std::uint64_t bar;
    bool visible;
    int letters; // only meaningful while visible
};

class RefusalLetters : public ::testing::TestWithParam<RefusalCase>
{
};
} // namespace

TEST_P(RefusalLetters, SpellOutBarByBar)
{
    const RefusalCase& c = GetParam();
    // The index is checked first and ends the case if wrong, because the letter count below is
    // asked for with this bar.
    ASSERT_EQ(clock_math::barIndexAt(c.beat), c.bar) << "beat " << c.beat;
    // The word shows through the first three and a half beats of its bar, that limit included: 3.5
    // is visible and the next float above it is not.
    EXPECT_EQ(refusalVisible(c.beat), c.visible) << "beat " << c.beat;
    if (c.visible)
    {
        EXPECT_EQ(refusalLetterCount(c.beat, c.bar, 4), c.letters) << "beat " << c.beat;
    }
}

// Even bars add a letter on each beat, starting with one: beat 9.2 is 1.2 beats into bar 2 and
// shows two.
INSTANTIATE_TEST_SUITE_P(EvenBars, RefusalLetters,
                         ::testing::Values(RefusalCase{0.f, 0, true, 1}, RefusalCase{0.99f, 0, true, 1},
                                           RefusalCase{1.f, 0, true, 2}, RefusalCase{1.5f, 0, true, 2},
                                           RefusalCase{2.f, 0, true, 3}, RefusalCase{2.5f, 0, true, 3},
                                           RefusalCase{3.f, 0, true, 4}, RefusalCase{3.5f, 0, true, 4},
                                           RefusalCase{3.5000002f, 0, false, 0}, RefusalCase{3.99f, 0, false, 0},
                                           RefusalCase{9.2f, 2, true, 2}, RefusalCase{11.5f, 2, true, 4}));

// Odd bars count -1 and 0 through their first beat, and 5 and 6 at its end: both show four letters.
INSTANTIATE_TEST_SUITE_P(OddBars, RefusalLetters,
                         ::testing::Values(RefusalCase{4.f, 1, true, -1}, RefusalCase{4.5f, 1, true, 0},
                                           RefusalCase{5.f, 1, true, 1}, RefusalCase{5.5f, 1, true, 2},
                                           RefusalCase{6.f, 1, true, 3}, RefusalCase{6.5f, 1, true, 4},
                                           RefusalCase{7.f, 1, true, 4}, RefusalCase{7.5f, 1, true, 4},
                                           RefusalCase{7.75f, 1, false, 0}, RefusalCase{12.5f, 3, true, 0},
                                           RefusalCase{14.2f, 3, true, 3}, RefusalCase{15.5f, 3, true, 4},
                                           RefusalCase{15.99f, 3, false, 0}));

// Odd bars count in half beats, less one: beat 7 is six half beats into bar 1 and gives 5, beat
// 7.5 gives 6. The word's length limits the count from above only, after the subtraction, so the
// first beat's -1 and 0 come through unchanged. Limiting before subtracting would leave a
// four-letter word at three letters.
TEST(RefusalLetters, OddBarCountsBeforeLimitingToTheWord)
{
    EXPECT_EQ(refusalLetterCount(7.f, 1, 8), 5);
    EXPECT_EQ(refusalLetterCount(7.5f, 1, 8), 6);
}

// Bar 0 stands at 300 and each later bar 20 lower, so bar 3 is at 300 + 3 * 20 = 360.
TEST(RefusalLines, EachBarOneLineLower)
{
    EXPECT_EQ(refusalLineY(0), 300.f);
    EXPECT_EQ(refusalLineY(1), 320.f);
    EXPECT_EQ(refusalLineY(3), 360.f);
}
