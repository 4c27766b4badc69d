// The question (scenes/Question.cpp): its letters on the jingle's steps, its fade, and the answer's rise and text.
#include "scenes/Opening.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace opening;

namespace
{
// One moment of the jingle, the step it must fall on, and the letters of a six-letter question
// shown by then.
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

TEST_P(QuestionLetters, FollowTheJingleSteps)
{
    const JingleCase& c = GetParam();
    EXPECT_EQ(jingleStep(c.seconds), c.step) << c.seconds << " s";
    // The word's length, six, is the upper limit on the count. From 1.61 s on the step stays at
    // 15, however late the time.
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

// At 1.61 s the table above stops at six only because its word ends there: a limit of 8 gives 8
// and a limit of 3 gives 3. With no letters at all the count is 0, although time 0 otherwise shows
// one. The table's cases are registered under Table/QuestionLetters, so this test forms a suite of
// its own.
TEST(QuestionLetters, NeverMoreThanTheQuestionHas)
{
    EXPECT_EQ(questionLetterCount(1.61f, 8), 8);
    EXPECT_EQ(questionLetterCount(1.61f, 3), 3);
    EXPECT_EQ(questionLetterCount(0.f, 0), 0);
}

// The fade runs in a straight line over the fourth second: at 3.25 s, 255 * 0.75 = 191.25 gives
// 191, and at 3.997 s about 0.77 gives 0. Past 4 s it must stay at 0, since a negative value would
// not fit a colour channel.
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

// Only an exact 0 gives the plain answer; a millionth already gives the query, so the value must
// not be rounded before the comparison.
TEST(Answer, AsksOnceTheSoundtrackHasMoved)
{
    const std::string answer = "Ja.";
    const std::string query = "Ja?";
    EXPECT_EQ(answerString(0.f, answer, query), "Ja.");
    EXPECT_EQ(answerString(1e-6f, answer, query), "Ja?");
    EXPECT_EQ(answerString(15.f, answer, query), "Ja?");
}
