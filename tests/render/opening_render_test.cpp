// The question, the refusal words, the title and the date on a real window with the music clock pinned.
#include "GlyphCells.hpp"
#include "RenderFixture.hpp"

#include "scenes/Toolkit.hpp"

#include <string>
#include <vector>

namespace
{
// Tests set the scene and the clock by hand, render a single frame and compare it with a list of
// glyphs. No earlier scene has to play first, but a test that draws several frames must clear
// between them.
class OpeningRenderTest : public RenderFixture
{
  protected:
    // One frame of the given state at the pinned clock, read back before it is shown.
    static sf::Image renderIn(int state)
    {
        intro().m_state = state;
        intro().render();
        return grabFrame();
    }

    // The result is a text that is empty on a match, so a failure prints the mismatch. Colours are
    // checked separately with cellHasColour.
    static void expectShowsOnly(const sf::Image& frame, const std::vector<ExpectedGlyph>& glyphs)
    {
        EXPECT_EQ(frameShowsOnly(frame, intro().m_font, glyphs, sf::Color::Black), "");
    }

    static std::vector<ExpectedGlyph> join(std::vector<ExpectedGlyph> a, const std::vector<ExpectedGlyph>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

const std::string question = "Imbra?";
// A wide string, so that the accented letter is one element and the word counts six glyphs.
const std::wstring titleWord = L"V\u00edmbra";
const std::string dateLine = "2021-08-14 @ 15:00 CEST";
} // namespace

TEST_F(OpeningRenderTest, GlyphsOfARunStandTwentyUnitsApartAtAnySize)
{
    for (unsigned int size : {20u, 30u})
    {
        clearFrame();
        sf::Text text = makeSceneText(intro().m_font, size);
        for (int i = 0; i < 4; ++i)
            drawString(intro().m_window, text, glyphX(100, i), 100.f, narrowGlyph('I'));
        const sf::Image frame = grabFrame();

        // The left edge of each stroke, found in the glyph's own 20-unit slot.
        std::vector<int> edges;
        // A slot is searched only while edges holds exactly i entries, so its scan ends at the
        // first lit column. If a slot has no ink, the later slots are not searched either and the
        // count below comes up short.
        for (int i = 0; i < 4; ++i)
            for (int x = 100 + 20 * i; x < 120 + 20 * i && static_cast<int>(edges.size()) == i; ++x)
                if (countNot(frame, {x, 100, 1, 50}, sf::Color::Black) > 0)
                    edges.push_back(x);
        ASSERT_EQ(edges.size(), 4u) << "size " << size;
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(edges[i] - edges[i - 1], 20) << "size " << size;
    }
}

namespace
{
struct QuestionCase
{
    float jingle;
    int letters;
    bool answer;
};
} // namespace

TEST_F(OpeningRenderTest, QuestionTypesOutAndTheAnswerFollows)
{
    // The counts fit one letter per quarter second: 0.95 s is 3.8 quarters, so the fourth letter
    // is out. The pair 1.49 and 1.5 brackets the moment the answer appears, and 2.9 stays short of
    // the fade.
    const QuestionCase cases[] = {{0.f, 1, false},   {0.3f, 2, false}, {0.6f, 3, false},
                                  {0.95f, 4, false}, {1.1f, 5, false}, {1.3f, 6, false},
                                  {1.49f, 6, false}, {1.5f, 6, true},  {2.9f, 6, true}};
    for (const QuestionCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "jingle " << c.jingle << " s");
        clearFrame();
        pinJingle(c.jingle);
        std::vector<ExpectedGlyph> glyphs = glyphRun(question, c.letters, 100.f, 200.f);
        if (c.answer)
            glyphs.push_back({"Ja.", 630.f, 260.f});
        const sf::Image frame = renderIn(Question);
        expectShowsOnly(frame, glyphs);
        EXPECT_TRUE(cellHasColour(frame, intro().m_font, glyphs[0], sf::Color::White));
        EXPECT_EQ(intro().m_state, Question);
    }
}

// White text fading over black leaves its alpha in the red channel. The expected values follow 255
// * (4 - t), cut to a whole number: at 3.9 s that is 25.5, so 25. The tolerance of 1 allows for
// rounding in the blend.
TEST_F(OpeningRenderTest, QuestionFadesWhileTheAnswerStaysOpaque)
{
    const struct
    {
        float jingle;
        int red;
    } cases[] = {{3.0f, 255}, {3.5f, 127}, {3.9f, 25}, {3.997f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "jingle " << c.jingle << " s");
        clearFrame();
        pinJingle(c.jingle);
        const sf::Image frame = renderIn(Question);
        const ExpectedGlyph answer{"Ja.", 630.f, 260.f};
        for (const ExpectedGlyph& letter : glyphRun(question, 6, 100.f, 200.f))
            EXPECT_NEAR(brightestRed(frame, intro().m_font, letter), c.red, 1);
        EXPECT_EQ(brightestRed(frame, intro().m_font, answer), 255);
    }
}

namespace
{
// The bar picks both the word and its row, letters says how much of the word is out, and answerY
// is where the answer has risen to.
struct RefusalCase
{
    float beat;
    int bar;
    int letters;
    const char* answer;
    float answerY;
};
} // namespace

TEST_F(OpeningRenderTest, RefusalWordsSpellOutBarByBarBesideTheRisingAnswer)
{
    const char* words[] = {"Nein", "Nope", "Nahh", "Neee"};
    // A bar is four beats and the answer climbs 30 units a beat from 260, with halves rounded up
    // here. Beat 9.2 falls in bar 2, so "Na" stands at y 340 and the answer at 260 - 276 = -16.
    // Beats 3.75 and 4.25 lie either side of a bar line, where no word shows.
    const RefusalCase cases[] = {
        {0.f, 0, 1, "Ja.", 260.f},   {2.f, 0, 3, "Ja?", 200.f},   {3.45f, 0, 4, "Ja?", 157.f},
        {3.75f, 0, 0, "Ja?", 148.f}, {4.25f, 1, 0, "Ja?", 133.f}, {5.f, 1, 1, "Ja?", 110.f},
        {6.5f, 1, 4, "Ja?", 65.f},   {9.2f, 2, 2, "Ja?", -16.f},  {14.2f, 3, 3, "Ja?", -166.f}};
    for (const RefusalCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "beat " << c.beat);
        clearFrame();
        if (c.beat == 0.f)
            pinMusic(0.f);
        else
            pinBeatAtLeast(c.beat);
        const sf::Image frame = renderIn(Refusals);
        std::vector<ExpectedGlyph> glyphs = glyphRun(words[c.bar], c.letters, 100.f, 300.f + 20.f * c.bar);
        glyphs.push_back({c.answer, 630.f, c.answerY});
        expectShowsOnly(frame, glyphs);
        // With no letters out, glyphs[0] would be the answer instead of a letter of the word.
        if (c.letters > 0)
        {
            EXPECT_TRUE(cellHasColour(frame, intro().m_font, glyphs[0], sf::Color::White));
        }
        EXPECT_EQ(intro().m_state, Refusals);
    }
}

namespace
{
struct TitleCase
{
    float beat;
    int letters;
    int dateCharacters;
};
} // namespace

TEST_F(OpeningRenderTest, TitleBuildsUpAndTheDateLineFollowsOnHalfBeats)
{
    // Letters come one a beat from 16 and date characters two a beat from 32, both starting with
    // one at once. Beat 37.2 gives 10 whole half beats, so 11 characters. Beats 31.9 and 47 show
    // that both counts stop at the full length.
    const TitleCase cases[] = {{16.f, 1, 0}, {18.5f, 3, 0},  {21.f, 6, 0},  {31.9f, 6, 0},
                               {32.f, 6, 1}, {37.2f, 6, 11}, {43.f, 6, 23}, {47.f, 6, 23}};
    for (const TitleCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "beat " << c.beat);
        clearFrame();
        pinBeatAtLeast(c.beat);
        const sf::Image frame = renderIn(Title);
        expectShowsOnly(frame, join(glyphRun(titleWord, c.letters, 100.f, 400.f),
                                    glyphRun(dateLine, c.dateCharacters, 250.f, 400.f)));
        EXPECT_EQ(intro().m_state, Title);
    }
}

TEST_F(OpeningRenderTest, TitleTurnsFromWhiteToAFixedThenARunningRainbow)
{
    // All six letters are out by beat 21, so each case can check every one of them.
    const std::vector<ExpectedGlyph> letters = glyphRun(titleWord, 6, 100.f, 400.f);
    const struct
    {
        float beat;
        // Hues are 360 * sin(0.1 * i), cut towards zero, and from beat 28 the beat is added inside
        // the sine. Letter 1 has 35.9 at beat 24, so 35, and 62 at beat 28. They stay within -360
        // to 360, so -1000 can't be mistaken for a hue.
        int hues[6]; // -1000: white, no colour set
    } cases[] = {{22.f, {-1000, -1000, -1000, -1000, -1000, -1000}},
                 {24.f, {0, 35, 71, 106, 140, 172}},
                 {27.f, {0, 35, 71, 106, 140, 172}},
                 {28.f, {97, 62, 26, -9, -45, -80}},
                 {30.f, {-355, -348, -337, -323, -305, -285}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "beat " << c.beat);
        clearFrame();
        pinBeatAtLeast(c.beat);
        const sf::Image frame = renderIn(Title);
        for (int i = 0; i < 6; ++i)
        {
            const sf::Color fill = c.hues[i] == -1000 ? sf::Color::White : hsvColor(c.hues[i], 1.f, 1.f);
            EXPECT_TRUE(cellHasColour(frame, intro().m_font, letters[static_cast<std::size_t>(i)], fill))
                << "letter " << i;
        }
    }
}

TEST_F(OpeningRenderTest, DateLineRunsInTheRainbowSevenGlyphsOn)
{
    clearFrame();
    // Late enough for the whole date, which is complete at beat 43, and before the scroller takes
    // over at 48.
    pinBeatAtLeast(44.f);
    const sf::Image frame = renderIn(Title);
    const std::vector<ExpectedGlyph> date = glyphRun(dateLine, 23, 250.f, 400.f);
    // All 23 characters on the title's line, the last "T" at x 690, and nothing past it.
    expectShowsOnly(frame, join(glyphRun(titleWord, 6, 100.f, 400.f), date));
    // Hues as if the date's first glyph were the title's seventh: 360 sin(0.7 + 44) and 360 sin(2.9 + 44).
    EXPECT_TRUE(cellHasColour(frame, intro().m_font, date[0], hsvColor(236, 1.f, 1.f)));
    // The last character has index 22, and 7 more makes 29, hence the 2.9. The sine gives about
    // 79.9, which is cut to 79.
    EXPECT_TRUE(cellHasColour(frame, intro().m_font, date[22], hsvColor(79, 1.f, 1.f)));
}
