// The opening scenes' choreography: clock arithmetic, letter counts, fade, rise, line and hues.
#include "scenes/Clock.hpp"
#include "scenes/Opening.hpp"

#include "ShowNumbers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace opening;

// Checks the opening scenes as functions of time, from the music clock up to each text on screen.
// beatPositionAt turns seconds into beats and barIndexAt turns beats into bars. The question works
// from seconds, while the answer, refusal, title and date line work from beats. The tables sit on
// both sides of the moments where a count, a visibility or a truncated value changes. Title and
// date share one rainbow, which the last test ties together.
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
    // Compared exactly, because 53.499996 is the last float below 53.5: EXPECT_FLOAT_EQ allows
    // four steps of the last bit and would accept the mark itself.
    for (const auto& c : cases)
        EXPECT_EQ(clock_math::beatPositionAt(c.seconds, static_cast<std::int16_t>(showNumbers().tempo)), c.beat)
            << c.seconds << " s";
}

// The beat is divided by 4 and the fraction dropped: 56.01 / 4 = 14.0025 gives 14. Even a beat one
// float step below 16 must stay in bar 3.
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

namespace
{
struct JingleCase
{
    float seconds;
    int step;
    int letters;
};

class QuestionLetters : public ::testing::TestWithParam<JingleCase>
{
};
} // namespace

// The step comes from the time and the letter count from the step. Steps stop at 15, reached by
// 1.61 s and still held at 1e9 s, so a late reading cannot run past the table.
TEST_P(QuestionLetters, FollowTheJingleSteps)
{
    const JingleCase& c = GetParam();
    EXPECT_EQ(jingleStep(c.seconds), c.step) << c.seconds << " s";
    EXPECT_EQ(questionLetterCount(c.seconds, std::string("Imbra?").size()), c.letters) << c.seconds << " s";
}

// 0.321428567 s is step 3 in single precision and step 2 in double; the table's 7 and 8 stop at six letters.
INSTANTIATE_TEST_SUITE_P(Table, QuestionLetters,
                         ::testing::Values(JingleCase{0.f, 0, 1}, JingleCase{0.1f, 0, 1}, JingleCase{0.11f, 1, 1},
                                           JingleCase{0.22f, 2, 2}, JingleCase{0.321428567f, 3, 2},
                                           JingleCase{0.45f, 4, 3}, JingleCase{0.85f, 7, 3}, JingleCase{0.9f, 8, 4},
                                           JingleCase{1.08f, 10, 5}, JingleCase{1.18f, 11, 6}, JingleCase{1.3f, 12, 6},
                                           JingleCase{1.61f, 15, 6}, JingleCase{4.f, 15, 6}, JingleCase{19.9f, 15, 6},
                                           JingleCase{1e9f, 15, 6}));

// The last step asks for 8 letters, and the count is then cut to the text's length, down to 0 for
// an empty text.
TEST(QuestionLetters, NeverMoreThanTheQuestionHas)
{
    EXPECT_EQ(questionLetterCount(1.61f, 8), 8);
    EXPECT_EQ(questionLetterCount(1.61f, 3), 3);
    EXPECT_EQ(questionLetterCount(0.f, 0), 0);
}

// From 3 s on, alpha is (4 - seconds) * 255: 3.5 gives 127.5, cut to 127, and 3.997 gives 0.77,
// cut to 0. At 4.5 the formula would be negative, so the result must be held at 0.
TEST(QuestionFade, AlphaFallsFromOpaqueToNothingAndTruncates)
{
    const struct
    {
        float seconds;
        int alpha;
    } cases[] = {{3.0f, 255}, {3.25f, 191}, {3.5f, 127}, {3.996f, 1}, {3.997f, 0}, {4.0f, 0}, {4.5f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(int(questionAlpha(c.seconds)), c.alpha) << c.seconds << " s";
}

// The rise is beat * 30 cut to a whole number, and y is 260 minus it: 0.99 gives 29.7, so 29 and
// 231. A beat before zero counts as no rise.
TEST(Answer, RisesThirtyUnitsPerBeatAndNeverSinks)
{
    const struct
    {
        float beat;
        int rise;
        float y;
    } cases[] = {{-0.5f, 0, 260.f}, {0.f, 0, 260.f},   {0.01f, 0, 260.f},  {0.99f, 29, 231.f},
                 {1.f, 30, 230.f},  {2.5f, 75, 185.f}, {16.f, 480, -220.f}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(answerRiseAt(c.beat), c.rise) << "beat " << c.beat;
        EXPECT_EQ(answerY(c.beat), c.y) << "beat " << c.beat;
    }
}

// Only a position of exactly 0 gives the first string; the smallest movement switches to the
// second.
TEST(Answer, AsksOnceTheSoundtrackHasMoved)
{
    const std::string answer = "Ja.";
    const std::string query = "Ja?";
    EXPECT_EQ(answerString(0.f, answer, query), "Ja.");
    EXPECT_EQ(answerString(1e-6f, answer, query), "Ja?");
    EXPECT_EQ(answerString(15.f, answer, query), "Ja?");
}

namespace
{
// The bar is kept beside the beat because refusalLetterCount takes both and counts differently in
// even and odd bars.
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
    // Proves that the row's own bar belongs to its beat before that bar is handed to the letter
    // count.
    ASSERT_EQ(clock_math::barIndexAt(c.beat), c.bar) << "beat " << c.beat;
    EXPECT_EQ(refusalVisible(c.beat), c.visible) << "beat " << c.beat;
    if (c.visible)
    {
        EXPECT_EQ(refusalLetterCount(c.beat, c.bar, 4), c.letters) << "beat " << c.beat;
    }
}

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

// Odd bars count half beats less one: 7.5 is 3.5 beats into its bar, so 7 - 1 = 6. A word of 8
// letters lets the 5 and 6 through that a word of 4 would hide. The limit works only at the top,
// which is why the table above expects -1.
TEST(RefusalLetters, OddBarCountsBeforeLimitingToTheWord)
{
    EXPECT_EQ(refusalLetterCount(7.f, 1, 8), 5);
    EXPECT_EQ(refusalLetterCount(7.5f, 1, 8), 6);
}

// The first line stands at 300 and each bar adds 20, so bar 3 is at 360.
TEST(RefusalLines, EachBarOneLineLower)
{
    EXPECT_EQ(refusalLineY(0), 300.f);
    EXPECT_EQ(refusalLineY(1), 320.f);
    EXPECT_EQ(refusalLineY(3), 360.f);
}

// The count is the whole beat less 15, held between 0 and the word's length: 17.5 gives 2, and 56
// would give 41 but stays at 6.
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
    // These are sin(letter * 0.1) * 360 with the fraction dropped: letter 3 gives 0.2955 * 360 =
    // 106.4, so 106.
    const int hues[] = {0, 35, 71, 106, 140, 172};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fixedTitleHue(i), hues[i]) << "letter " << i;
}

// The beat is added to the fixed rainbow's angle: sin(beat + index * 0.1) * 360. Letter 5 at beat
// 28 gives sin(28.5) * 360 = -80.6, cut to -80, so callers must accept negative hues.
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

// The count is (beat - 32) * 2 cut to a whole number, plus 1, up to the length: 37.25 gives 10.5,
// so 10 + 1 = 11. All 23 characters stand from beat 43 on.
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

// The angle is the title's with 7 added to the index: character 0 at beat 32 gives sin(32.7) * 360
// = 345.3, so 345. Changing the title's step per letter without the date's would break the join
// between them.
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
