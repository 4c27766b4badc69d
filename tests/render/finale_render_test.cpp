// The last four scenes on a real frame: scroller glyphs on their wave, bars on their rows, greetings, invitation.
#include "GlyphCells.hpp"
#include "RenderFixture.hpp"
#include "ShowNumbers.hpp"

#include "scenes/Finale.hpp"
#include "scenes/Toolkit.hpp"

#include <algorithm>
#include <chrono>
#include <ostream>
#include <sstream>
#include <string>

namespace
{
const std::array<std::uint8_t, 3>& showBlue = showNumbers().darkBlue;
const sf::Color darkBlue(showBlue[0], showBlue[1], showBlue[2]);

using FinaleRenderTest = RenderFixture;

// The scroller's 282 glyphs as the frame should show them for this first x and beat.
std::vector<ExpectedGlyph> scrollerGlyphs(const std::string& message, std::int32_t scrollX, float beat)
{
    std::vector<ExpectedGlyph> glyphs;
    for (std::size_t i = 0; i < message.size(); ++i)
        glyphs.push_back({sf::String(message[i]), glyphX(scrollX, i), finale::glyphY(i, beat), 20});
    return glyphs;
}

struct ScrollCase
{
    float beat;
    std::int32_t startX;
};

std::ostream& operator<<(std::ostream& out, const ScrollCase& c)
{
    return out << "beat " << c.beat << " from x " << c.startX;
}

class ScrollerFrame : public RenderFixture, public ::testing::WithParamInterface<ScrollCase>
{
};

TEST_P(ScrollerFrame, StepsOnceThenDrawsEveryGlyphOnItsWaveInItsHue)
{
    Intro& in = intro();
    in.m_state = Scroller;
    in.m_scrollX = GetParam().startX;
    pinBeatAtLeast(GetParam().beat);
    const float beat = in.beatPosition();

    in.drawScroller();

    const std::int32_t expectedX =
        beat < 52.f ? finale::driftedScrollX(GetParam().startX, beat, beat) : finale::wildScrollX(beat, beat);
    ASSERT_EQ(in.m_scrollX, expectedX);
    const sf::Image frame = grabFrame();
    const std::vector<ExpectedGlyph> glyphs = scrollerGlyphs(in.m_scrollText, in.m_scrollX, beat);
    EXPECT_EQ(frameShowsOnly(frame, in.m_font, glyphs, sf::Color::Black), "");

    // The wave keeps to its band below the title.
    EXPECT_EQ(countNot(frame, {0, 0, 800, 465}, sf::Color::Black), 0);
    EXPECT_EQ(countNot(frame, {0, 565, 800, 35}, sf::Color::Black), 0);

    // Stems carry the exact hue of their index.
    int inView = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
    {
        if (glyphs[i].x < 0.f || glyphs[i].x > 780.f ||
            std::string("HhlTtbdkEILNMPRDF").find(in.m_scrollText[i]) == std::string::npos)
            continue;
        ++inView;
        EXPECT_TRUE(cellHasColour(frame, in.m_font, glyphs[i], hsvColor(finale::glyphHue(i, beat), 1.f, 1.f)))
            << "glyph " << i << " '" << in.m_scrollText[i] << "'";
    }
    EXPECT_GT(inView, 3);
}

INSTANTIATE_TEST_SUITE_P(DriftAndWild, ScrollerFrame,
                         ::testing::Values(ScrollCase{49.f, 210},   // entering: the first glyphs in view
                                           ScrollCase{50.7f, -300}, // swaying, the message's start off to the left
                                           ScrollCase{52.5f, 800},  // wild: the old position plays no part
                                           ScrollCase{53.4f, 800}));

TEST_F(FinaleRenderTest, BarsTakeTheirRowsInTheirColoursLaterOnesOnTop)
{
    const sf::Color colours[12] = {{255, 4, 0}, {255, 131, 0}, {250, 255, 0}, {123, 255, 0},
                                   {0, 255, 4}, {0, 255, 131}, {0, 250, 255}, {0, 123, 255},
                                   {4, 0, 255}, {131, 0, 255}, {255, 0, 250}, {255, 0, 123}};
    for (float mark : {52.f, 52.25f, 53.f})
    {
        SCOPED_TRACE(mark);
        clearFrame();
        intro().m_state = RasterBars;
        pinBeatAtLeast(mark);
        const float beat = intro().beatPosition();
        intro().drawRasterBars();
        const sf::Image frame = grabFrame();

        float top[12];
        for (int k = 0; k < 12; ++k)
            top[k] = finale::barY(1 + 30 * k, beat);
        int checked = 0, covered = 0;
        for (unsigned row = 0; row < 600; ++row)
        {
            // A row belongs to every bar whose band holds its centre; skip rows that an edge grazes.
            const float centre = static_cast<float>(row) + 0.5f;
            bool grazed = false;
            int owner = -1, owners = 0;
            for (int k = 0; k < 12; ++k)
            {
                grazed |= std::abs(centre - top[k]) < 0.05f || std::abs(centre - top[k] - 10.f) < 0.05f;
                if (centre >= top[k] && centre < top[k] + 10.f)
                {
                    owner = k;
                    ++owners;
                }
            }
            if (grazed)
                continue;
            ++checked;
            covered += owners > 1;
            const sf::Color expected = owner < 0 ? sf::Color::Black : colours[owner];
            for (unsigned x : {0u, 400u, 799u})
                ASSERT_EQ(frame.getPixel(x, row), expected) << "row " << row << " x " << x << " bar " << owner;
        }
        EXPECT_GT(checked, 580);
        EXPECT_GT(covered, 0) << "no overlapping bars at this beat";
    }
}

struct GreetingsCase
{
    bool soundtrackEnded;
    int stateAfter;
};

std::ostream& operator<<(std::ostream& out, const GreetingsCase& c)
{
    return out << (c.soundtrackEnded ? "soundtrack ended" : "soundtrack playing");
}

class GreetingsFrame : public RenderFixture, public ::testing::WithParamInterface<GreetingsCase>
{
};

TEST_P(GreetingsFrame, HeadingAndBlockStandWhiteOnDarkBlue)
{
    Intro& in = intro();
    in.m_state = Greetings;
    in.m_background = darkBlue;
    clearFrame();
    if (GetParam().soundtrackEnded)
        ASSERT_NO_FATAL_FAILURE(endSoundtrack());
    else
        pinMusic(32.f);

    in.render();

    EXPECT_EQ(in.m_state, GetParam().stateAfter);
    const sf::Image frame = grabFrame();
    const ExpectedGlyph heading{sf::String(texts::greetingsHeading), 250.f, 100.f, 40};
    const ExpectedGlyph block{sf::String(texts::greetingsBlock), 50.f, 200.f, 20};
    EXPECT_EQ(frameShowsOnly(frame, in.m_font, {heading, block}, darkBlue), "");
    EXPECT_TRUE(cellHasColour(frame, in.m_font, heading, sf::Color::White));
    EXPECT_TRUE(cellHasColour(frame, in.m_font, block, sf::Color::White));
    // Ten lines at the font's own spacing: the block reaches well down the screen, not one row of glyphs.
    const sf::IntRect cell = glyphCell(in.m_font, block);
    EXPECT_GT(countNot(frame, {50, cell.top + cell.height - 25, 600, 25}, darkBlue), 0);
    EXPECT_LE(cell.left + cell.width, 800);
}

// The left and right edges of the ink (some channel above 100, past the faint antialiased fringe) in a band of
// rows, {-1, -1} when there is none.
sf::Vector2i inkSpan(const sf::Image& frame, int top, int bottom)
{
    sf::Vector2i span(-1, -1);
    for (int y = std::max(top, 0); y < std::min(bottom, static_cast<int>(frame.getSize().y)); ++y)
        for (int x = 0; x < static_cast<int>(frame.getSize().x); ++x)
        {
            const sf::Color c = frame.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
            if (std::max({c.r, c.g, c.b}) > 100)
            {
                span.x = span.x < 0 ? x : std::min(span.x, x);
                span.y = std::max(span.y, x);
            }
        }
    return span;
}

template <typename Char> std::vector<std::basic_string<Char>> linesOf(const std::basic_string<Char>& text)
{
    std::vector<std::basic_string<Char>> lines;
    std::basic_istringstream<Char> in(text);
    for (std::basic_string<Char> line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The block is laid out for a font that advances half its size: at size 20 its longest line, 56 characters
// from x 50, ends at x 610. A wider font pushes it towards the edge of the view.
TEST_F(FinaleRenderTest, GreetingsLongestLineEndsAtSixHundredTen)
{
    Intro& in = intro();
    in.m_state = Greetings;
    in.m_background = darkBlue;
    clearFrame();
    pinMusic(32.f);
    in.render();
    const sf::Image frame = grabFrame();

    std::size_t longest = 0;
    for (const std::string& line : linesOf(std::string(texts::greetingsBlock)))
        longest = std::max(longest, line.size());
    ASSERT_EQ(longest, 56u);
    // The last glyph's ink lies within its 10-unit cell, which ends at 610.
    const sf::Vector2i span = inkSpan(frame, 200, 600);
    EXPECT_GE(span.x, 50);
    EXPECT_GT(span.y, 600);
    EXPECT_LT(span.y, 610);
}

// The configure check counts where the event address ends from these numbers; they must be the drawn line's.
TEST_F(FinaleRenderTest, EventAddressEndsWhereTheConfigureCheckCountsIt)
{
    Intro& in = intro();
    in.m_state = Invitation;
    in.m_background = darkBlue;
    clearFrame();
    in.render();
    const sf::Image frame = grabFrame();

    const std::wstring url(texts::eventUrl, texts::eventUrl + std::char_traits<char>::length(texts::eventUrl));
    const std::vector<std::wstring> lines = linesOf(std::wstring(texts::inviteText));
    ASSERT_EQ(lines.size(), 13u);
    const std::wstring& line = lines[11];
    ASSERT_EQ(line.size(), std::size_t{VIMBRA_EVENT_LINE_PREFIX} + url.size());
    EXPECT_EQ(line.substr(VIMBRA_EVENT_LINE_PREFIX), url);

    // The line's band as the text lays it out: from its first character down one line spacing.
    sf::Text body(sf::String(texts::inviteText), in.m_font, 18);
    body.setPosition(50.f, 200.f);
    std::size_t lineStart = 0;
    for (int i = 0; i < 11; ++i)
        lineStart = std::wstring(texts::inviteText).find(L'\n', lineStart) + 1;
    const int top = static_cast<int>(body.findCharacterPos(lineStart).y);
    const int bottom = top + static_cast<int>(in.m_font.getLineSpacing(18));

    // The address ends in the last cell of the line; the line's first glyph stands in the cell after the
    // leading spaces.
    const int left = VIMBRA_EVENT_LINE_LEFT;
    const int advance = VIMBRA_EVENT_LINE_ADVANCE;
    const int end = left + advance * static_cast<int>(line.size());
    const int firstInk = left + advance * static_cast<int>(line.find_first_not_of(L' '));
    const sf::Vector2i span = inkSpan(frame, top, bottom);
    EXPECT_GE(span.x, firstInk);
    EXPECT_LT(span.x, firstInk + advance);
    EXPECT_GT(span.y, end - advance);
    EXPECT_LT(span.y, end);

    // Where a tap opens the page: exactly this line's band, over every glyph of it.
    const sf::FloatRect box = finale::addressLineBox(texts::inviteText, url, in.m_font);
    EXPECT_EQ(static_cast<int>(box.top), top);
    EXPECT_EQ(static_cast<int>(box.top + box.height), bottom);
    EXPECT_LE(box.left, static_cast<float>(span.x));
    EXPECT_GE(box.left + box.width, static_cast<float>(span.y));
    EXPECT_EQ(finale::addressLineBox(texts::inviteText, L"https://elsewhere.example/", in.m_font), sf::FloatRect());
}

// The frame that finds the soundtrack over still shows the greetings; the invitation comes next frame.
INSTANTIATE_TEST_SUITE_P(PlayingAndEnded, GreetingsFrame,
                         ::testing::Values(GreetingsCase{false, Greetings}, GreetingsCase{true, Invitation}));

TEST_F(FinaleRenderTest, InvitationShowsHeadingBodyWithCountdownAndCredit)
{
    Intro& in = intro();
    in.m_state = Invitation;
    in.m_background = darkBlue;
    clearFrame();
    // A day ahead, so the countdown line holds a number.
    in.m_partyStart = finale::wholeSeconds(std::chrono::system_clock::now()) + 86400;

    in.render();
    const std::int64_t now = finale::wholeSeconds(std::chrono::system_clock::now());

    EXPECT_EQ(in.m_state, Invitation);
    std::wstring body = texts::inviteText;
    finale::replaceFirst(body, L"%s", finale::countdownPhrase(in.m_partyStart, now));
    const ExpectedGlyph heading{sf::String(texts::invitationHeading), 210.f, 100.f, 40};
    const ExpectedGlyph bodyText{sf::String(body), 50.f, 200.f, 18};
    const sf::IntRect bodyCell = glyphCell(in.m_font, bodyText);
    const sf::Image frame = grabFrame();
    in.m_partyStart = texts::partyStart;

    // The credit line: somewhere in the view below the body, lit and white.
    const sf::IntRect foot{0, bodyCell.top + bodyCell.height, 800, 600 - (bodyCell.top + bodyCell.height)};
    EXPECT_GT(countNot(frame, foot, darkBlue), 0) << "no credit line below the body";
    sf::Image above = frame;
    for (unsigned y = static_cast<unsigned>(foot.top); y < 600; ++y)
        for (unsigned x = 0; x < 800; ++x)
            above.setPixel(x, y, darkBlue);
    EXPECT_EQ(frameShowsOnly(above, in.m_font, {heading, bodyText}, darkBlue), "");
    for (const ExpectedGlyph& text : {heading, bodyText})
        EXPECT_TRUE(cellHasColour(frame, in.m_font, text, sf::Color::White));
    bool creditWhite = false;
    for (unsigned y = static_cast<unsigned>(foot.top); y < 600; ++y)
        for (unsigned x = 0; x < 800; ++x)
            creditWhite |= frame.getPixel(x, y) == sf::Color::White;
    EXPECT_TRUE(creditWhite);
    // The foot's text keeps clear of the view's bottom and right edges.
    EXPECT_EQ(countNot(frame, {0, 596, 800, 4}, darkBlue), 0);
    EXPECT_EQ(countNot(frame, {796, 0, 4, 600}, darkBlue), 0);
}

} // namespace
