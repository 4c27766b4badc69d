// The last four scenes' arithmetic: scroller, raster bars, greetings block, countdown and its splice.
#include "scenes/Finale.hpp"
#include "scenes/Toolkit.hpp"
#include "texts/Texts.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The cases fit x - (sin(10 * phase beat) * (sway beat - 48) * 5 + 10), cut to an integer. From 0
// at beat 51 the sway is sin(510) * 15 = 13.10, so the step is 23.10. From 100 at beat 51.9 it is
// sin(519) * 19.5 = -11.60, which outweighs the drift of 10 and gives 101.60, kept as 101.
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

// No earlier position goes in, unlike the drift: the beats alone fix the result, so half a beat
// takes it from -9995 to -1628. Both parameters get the same beat here, so these cases don't tell
// them apart.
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

// The two signs round in opposite directions: 789.7 goes down and -13.4 goes up. Flooring would
// give -14 and -1 for the negative cases.
TEST(ScrollerStep, PositionsTruncateTowardZero)
{
    EXPECT_EQ(finale::toScrollX(789.7), 789);
    EXPECT_EQ(finale::toScrollX(-13.4), -13);
    EXPECT_EQ(finale::toScrollX(-0.9), 0);
}

// Neighbouring glyphs sit a little further along the same sine. The cases fit a hue of 360 *
// sin(beat + index / 10) and a height of 500 + 35 * sin(beat + index / 5): index 10 at beat 50
// gives 360 * sin(51) = 241.28, cut to 241, and 500 + 35 * sin(52) = 534.53.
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
        // The height stays a float, so a few units in the last place are allowed; the hue is
        // already cut to an integer and must match exactly.
        EXPECT_FLOAT_EQ(finale::glyphY(c.index, c.beat), c.y) << c.index << " at " << c.beat;
    }
    EXPECT_EQ(glyphX(-10, 0), -10.f);
    EXPECT_EQ(glyphX(-10, 1), 10.f);
    // Glyphs stand 20 apart from the scroll position: -9995 + 281 * 20 = -4375.
    EXPECT_EQ(glyphX(-9995, 281), -4375.f);
}

TEST(ScrollerGlyph, WaveStaysInItsBandAndHuesWithinATurn)
{
    // The sweep starts before beat 48 and runs past 54, so the bounds are tried on both sides of
    // the beats in the tables above.
    for (float beat = 47.f; beat < 55.f; beat += 0.013f)
        for (std::size_t i = 0; i < 282; ++i)
        {
            const float y = finale::glyphY(i, beat);
            // ASSERT ends the test at the first point outside the band; EXPECT could print a
            // message for each of 282 indexes at every beat.
            ASSERT_GE(y, 465.f) << i << " at " << beat;
            ASSERT_LE(y, 535.f) << i << " at " << beat;
            const int hue = finale::glyphHue(i, beat);
            ASSERT_GE(hue, -360);
            ASSERT_LE(hue, 360);
        }
}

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
    // Twelve hues, 1 to 331 in steps of 30, are tried at each beat. The fine beat step makes it
    // hard for a short peak to slip between two samples.
    for (float beat = 51.f; beat < 54.f; beat += 0.0007f)
        for (int hue = 1; hue < 360; hue += 30)
        {
            const float y = finale::barY(hue, beat);
            ASSERT_GE(y, 50.f);
            // With the 10 added, y itself may reach 350 at most.
            ASSERT_LE(y + 10.f, 360.f);
        }
}

// Empty parts are kept, so the result has at least one part even for an empty text, and callers
// may read [0]. The separator must not be empty: find would match at the same place forever.
std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    for (;;)
    {
        const std::string::size_type at = text.find(separator, from);
        // On the last round at is npos, and substr clips the oversized count to the end of the
        // text.
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos)
            return parts;
        from = at + separator.size();
    }
}

// A name: printable, no leading, trailing or doubled space, none of the entry's own marks.
bool isName(const std::string& name)
{
    // The empty check must come first, since front() and back() need a character.
    return !name.empty() && name.front() != ' ' && name.back() != ' ' && name.find("  ") == std::string::npos &&
           name.find_first_of("/^") == std::string::npos;
}

TEST(GreetingsBlock, HasTenLinesOfTwoSpacedEntriesInTheirForm)
{
    const std::string block = texts::greetingsBlock;
    for (char c : block)
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "not printable 7-bit ASCII: " << int(c);
    // A newline at the end would make split return an eleventh, empty line.
    ASSERT_NE(block.back(), '\n');

    const std::vector<std::string> lines = split(block, "\n");
    const std::vector<std::size_t> entriesPerLine = {6, 3, 3, 3, 4, 3, 2, 2, 2, 2};
    // The loop below indexes entriesPerLine by line, so a mismatch has to stop the test here.
    ASSERT_EQ(lines.size(), entriesPerLine.size());
    int withGroup = 0, withSeveralGroups = 0, withSpacedName = 0;
    for (std::size_t l = 0; l < lines.size(); ++l)
    {
        const std::string& line = lines[l];
        EXPECT_GE(line.size(), 40u) << line;
        EXPECT_LE(line.size(), 56u) << line;
        // Two spaces part entries, while a single one belongs to a name. A third space would be
        // left at the front of the next entry, where isName refuses it.
        const std::vector<std::string> entries = split(line, "  ");
        EXPECT_EQ(entries.size(), entriesPerLine[l]) << line;
        for (const std::string& entry : entries)
        {
            if (entry.find(' ') != std::string::npos)
                ++withSpacedName;
            const std::vector<std::string> handleAndGroups = split(entry, "/");
            ASSERT_LE(handleAndGroups.size(), 2u) << entry;
            EXPECT_TRUE(isName(handleAndGroups[0])) << entry;
            if (handleAndGroups.size() == 1)
                continue;
            ++withGroup;
            const std::vector<std::string> groups = split(handleAndGroups[1], "^");
            EXPECT_LE(groups.size(), 3u) << entry;
            withSeveralGroups += groups.size() > 1;
            for (const std::string& group : groups)
                EXPECT_TRUE(isName(group)) << entry;
        }
    }
    // The block shows every form it allows.
    EXPECT_GT(withGroup, 0);
    EXPECT_GT(withSeveralGroups, 0);
    EXPECT_GT(withSpacedName, 0);
}

// The return value tells whether the pattern was found, and the text is edited in place. The last
// case shows that inserted text isn't searched again: "%s" becomes "%s%s" and stays so.
TEST(ReplaceFirst, ReplacesOnlyTheFirstOccurrence)
{
    struct Case
    {
        std::wstring text, pattern, replacement;
        bool found;
        std::wstring result;
    };
    const Case cases[] = {
        {L"abc", L"%s", L"X", false, L"abc"},                // absent
        {L"ab", L"abc", L"X", false, L"ab"},                 // longer than the text
        {L"ab", L"", L"X", true, L"Xab"},                    // empty: found at the front
        {L"a%sb", L"%s", L"longer", true, L"alongerb"},      // the text grows
        {L"a%sb", L"%s", L"", true, L"ab"},                  // and shrinks
        {L"(%s) %s", L"%s", L"1", true, L"(1) %s"},          // only the first of two
        {L"V\u00edmbra", L"i", L"X", false, L"V\u00edmbra"}, // exact wide characters, no folding
        {L"%s", L"%s", L"%s%s", true, L"%s%s"},
    };
    for (const Case& c : cases)
    {
        std::wstring text = c.text;
        EXPECT_EQ(finale::replaceFirst(text, c.pattern, c.replacement), c.found);
        EXPECT_EQ(text, c.result);
    }
}

// The phrase changes at zero: one second left still counts, none left is already the past. The
// unit stays "seconds" even for 1.
TEST(Countdown, PhraseCountsWholeSecondsUntilTheOpening)
{
    const std::int64_t opening = 1628946000;
    struct Case
    {
        std::int64_t remaining;
        std::wstring phrase;
    };
    const Case cases[] = {
        {1, L"that's in 1 seconds!"},
        {0, L"that's in the past!"},
        {-5, L"that's in the past!"},
        {86400, L"that's in 86400 seconds!"},
        {31536000, L"that's in 31536000 seconds!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(finale::countdownPhrase(opening, opening - c.remaining), c.phrase) << c.remaining;
}

// A locale that would print 86400 as 86.400.
struct GroupingPunct : std::numpunct<wchar_t>
{
    wchar_t do_thousands_sep() const override { return L'.'; }
    // Group sizes are character values, not digits: "\3" means groups of three.
    std::string do_grouping() const override { return "\3"; }
};

TEST(Countdown, DigitsAreNeverGroupedWhateverTheGlobalLocale)
{
    // The locale takes ownership of the facet, so there is no delete. The previous global locale
    // is put back before the check, so that neither its message nor later tests see the grouping.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new GroupingPunct));
    const std::wstring phrase = finale::countdownPhrase(86400, 0);
    std::locale::global(previous);
    EXPECT_EQ(phrase, L"that's in 86400 seconds!");
}

// Before 1970 the count is negative, and cutting -1.5 s gives -1 where flooring would give -2.
TEST(Countdown, WallClockSecondsDropTheFractionTowardZero)
{
    using namespace std::chrono;
    const auto at = [](milliseconds ms) { return system_clock::time_point(duration_cast<system_clock::duration>(ms)); };
    EXPECT_EQ(finale::wholeSeconds(at(milliseconds(1628946000999))), 1628946000);
    EXPECT_EQ(finale::wholeSeconds(at(milliseconds(1628946000000))), 1628946000);
    EXPECT_EQ(finale::wholeSeconds(at(milliseconds(-1500))), -1);
}

TEST(Countdown, PhraseLandsOnTheThirdLineOfTheTemplate)
{
    std::wstring body = texts::inviteText;
    EXPECT_TRUE(finale::replaceFirst(body, L"%s", finale::countdownPhrase(1628946000, 1628945999)));
    std::wistringstream lines(body);
    std::wstring line;
    for (int i = 0; i < 3; ++i)
        std::getline(lines, line);
    EXPECT_EQ(line, L"  (that's in 1 seconds!)");
    EXPECT_EQ(body.find(L"%s"), std::wstring::npos);
}

// The zone holds seven characters and a terminator, which is why the sscanf formats below read it
// with %7s.
struct CivilTime
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    char zone[8] = {};
};

// Seconds since 1970 UTC of a local time given with its offset from UTC.
std::int64_t unixTime(const CivilTime& t, int offsetHours)
{
    // tm counts years from 1900 and months from 0. timegm reads the fields as UTC whatever the
    // machine's time zone, so the offset is taken off afterwards: 15:00 at +2 is 13:00 UTC, 7200
    // seconds less.
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    return static_cast<std::int64_t>(timegm(&tm)) - offsetHours * 3600;
}

TEST(Countdown, OpeningIsTheMomentTheDateLineAndTheInvitationAnnounce)
{
    CivilTime date;
    // sscanf returns the number of fields it filled; with fewer than six, the rest would keep
    // their zeros and the comparison below would mean nothing.
    ASSERT_EQ(std::sscanf(texts::dateLine, "%d-%d-%d @ %d:%d %7s", &date.year, &date.month, &date.day, &date.hour,
                          &date.minute, date.zone),
              6)
        << texts::dateLine;

    CivilTime invited;
    int offset = 0;
    std::wistringstream lines(texts::inviteText);
    std::wstring line;
    std::getline(lines, line);
    std::getline(lines, line);
    // Narrowing character by character keeps ASCII intact, which is all the format below matches.
    const std::string second(line.begin(), line.end());
    // The plus sign is part of the format, so %d reads only the digits after it.
    ASSERT_EQ(std::sscanf(second.c_str(), "Opening event: %d-%d-%d at %d:%d %7s (UTC+%d)", &invited.year,
                          &invited.month, &invited.day, &invited.hour, &invited.minute, invited.zone, &offset),
              7)
        << second;

    // Central European Summer Time is two hours ahead of UTC.
    EXPECT_STREQ(date.zone, "CEST");
    EXPECT_STREQ(invited.zone, "CEST");
    EXPECT_EQ(offset, 2);
    EXPECT_EQ(texts::partyStart, unixTime(date, 2));
    EXPECT_EQ(texts::partyStart, unixTime(invited, offset));
}

} // namespace
