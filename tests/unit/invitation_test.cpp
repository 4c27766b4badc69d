// The invitation (scenes/Invitation.cpp): the countdown's phrase and its splice into the body, and the opening it
// counts to, as the date line and the invitation announce it.
#include "scenes/Finale.hpp"
#include "texts/Texts.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <locale>
#include <sstream>
#include <string>

namespace
{

TEST(ReplaceFirst, ReplacesOnlyTheFirstOccurrence)
{
    struct Case
    {
        std::wstring text, pattern, replacement;
        bool found;
        std::wstring result;
    };
    // The last row puts the pattern into its own replacement: the result holds it twice and no
    // more, so inserted text is not searched again.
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
        // replaceFirst changes its argument in place, so each case works on a copy, and a failed
        // search must leave that copy as it was.
        std::wstring text = c.text;
        EXPECT_EQ(finale::replaceFirst(text, c.pattern, c.replacement), c.found);
        EXPECT_EQ(text, c.result);
    }
}

// The current time passed in is the opening less the remaining seconds: 1 gives 1628945999, one
// second before, and -5 gives 1628946005, five seconds after. The opening second itself already
// counts as past, and a single second still takes the plural.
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
    // The character's value is the group size, so this is three digits and not the character '3';
    // the last size given repeats for all higher groups.
    std::string do_grouping() const override { return "\3"; }
};

TEST(Countdown, DigitsAreNeverGroupedWhateverTheGlobalLocale)
{
    // The new locale takes ownership of the facet, so nothing here deletes it. A stream takes the
    // global locale when it is constructed, so the setting has to be in place before
    // countdownPhrase is called.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new GroupingPunct));
    const std::wstring phrase = finale::countdownPhrase(86400, 0);
    // Put back before the check, so that neither a failure message nor a later test runs under the
    // grouping locale.
    std::locale::global(previous);
    EXPECT_EQ(phrase, L"that's in 86400 seconds!");
}

TEST(Countdown, WallClockSecondsDropTheFractionTowardZero)
{
    using namespace std::chrono;
    // The tick length of system_clock differs between standard libraries, so the milliseconds are
    // cast to its own duration first.
    const auto at = [](milliseconds ms) { return system_clock::time_point(duration_cast<system_clock::duration>(ms)); };
    EXPECT_EQ(finale::wholeSeconds(at(milliseconds(1628946000999))), 1628946000);
    EXPECT_EQ(finale::wholeSeconds(at(milliseconds(1628946000000))), 1628946000);
    // -1.5 s gives -1 here, where rounding down would give -2.
    EXPECT_EQ(finale::wholeSeconds(at(milliseconds(-1500))), -1);
}

TEST(Countdown, PhraseLandsOnTheThirdLineOfTheTemplate)
{
    std::wstring body = texts::inviteText;
    // The two times lie one second apart, which gives the phrase with 1 in it.
    EXPECT_TRUE(finale::replaceFirst(body, L"%s", finale::countdownPhrase(1628946000, 1628945999)));
    std::wistringstream lines(body);
    std::wstring line;
    // Each getline overwrites the line before it, so the third is what remains.
    for (int i = 0; i < 3; ++i)
        std::getline(lines, line);
    EXPECT_EQ(line, L"  (that's in 1 seconds!)");
    // Since replaceFirst fills one placeholder only, finding none afterwards shows that the
    // template holds exactly one.
    EXPECT_EQ(body.find(L"%s"), std::wstring::npos);
}

struct CivilTime
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    // Room for the seven characters that %7s may store and the terminating zero.
    char zone[8] = {};
};

// Seconds since 1970 UTC of a local time given with its offset from UTC.
std::int64_t unixTime(const CivilTime& t, int offsetHours)
{
    // tm counts years from 1900 and months from 0, so August, month 8, is stored as 7. timegm
    // reads the fields as UTC whatever the machine's time zone, where mktime would apply the local
    // one. Taking the offset away then gives the true moment: 15:00 at two hours ahead is 13:00
    // UTC.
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
    // sscanf returns how many fields it stored, here five numbers and the zone. %d reads a leading
    // zero as decimal, so "08" is 8. Stopping on a mismatch keeps half-filled fields out of the
    // comparisons below.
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
    // sscanf needs narrow characters. Copying them one by one keeps the text intact only while
    // this line is plain ASCII.
    const std::string second(line.begin(), line.end());
    ASSERT_EQ(std::sscanf(second.c_str(), "Opening event: %d-%d-%d at %d:%d %7s (UTC+%d)", &invited.year,
                          &invited.month, &invited.day, &invited.hour, &invited.minute, invited.zone, &offset),
              7)
        << second;

    // Central European Summer Time is two hours ahead of UTC.
    EXPECT_STREQ(date.zone, "CEST");
    EXPECT_STREQ(invited.zone, "CEST");
    EXPECT_EQ(offset, 2);
    // The date line names its zone without an offset, so the 2 is supplied here, while the
    // invitation's own offset is read from its text. Both must reach the same second as
    // partyStart.
    EXPECT_EQ(texts::partyStart, unixTime(date, 2));
    EXPECT_EQ(texts::partyStart, unixTime(invited, offset));
}

} // namespace
