// The capture's command line (capture/Options.cpp): every option, its refusals, and ISO times with their zones.
#include "capture/Options.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
using namespace capture;
using std::chrono::system_clock;

// A command line as argv.
bool parse(std::vector<std::string> args, Options& options, std::string& error)
{
    // The program name goes in first because inserting moves the strings along, and a pointer
    // taken before that could dangle. The vector came by value, so the caller's list stays as it
    // was.
    args.insert(args.begin(), "vimbra-capture");
    std::vector<char*> argv;
    // These pointers reach into args and hold until parse returns. No null pointer follows the
    // last one, so the count alone ends the list.
    for (std::string& a : args)
        argv.push_back(a.data());
    // Passed because parseOptions needs somewhere to write it, then dropped: a test that goes
    // through parse cannot see it.
    bool help = false;
    return parseOptions(static_cast<int>(argv.size()), argv.data(), options, help, error);
}

std::int64_t unixSeconds(system_clock::time_point t)
{
    // The cast cuts towards zero, so half a second before 1970 would give 0, not -1. The one
    // moment read through here falls on a whole second.
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

std::int64_t unixMicros(system_clock::time_point t)
{
    // Fine enough for the smallest fraction in the ISO table, one microsecond; moments before 1970
    // come out negative.
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

TEST(CaptureOptions, DefaultsAndEveryOption)
{
    Options o;
    std::string error;
    ASSERT_TRUE(parse({"show.mp4"}, o, error)) << error;
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 720);
    EXPECT_EQ(o.fps, 60);
    EXPECT_FALSE(o.atGiven);
    // Compared exactly, as 10 and the 2.5 further down have exact binary forms.
    EXPECT_EQ(o.holdSeconds, 10.0);
    EXPECT_EQ(o.container, Container::Mp4);

    Options all;
    ASSERT_TRUE(parse({"--size", "3840x2160", "--fps", "30", "--at", "2021-08-14T12:00:00Z", "--hold", "2.5",
                       "--stills", "out/stills", "SHOW.MKV"},
                      all, error))
        << error;
    EXPECT_EQ(all.width, 3840);
    EXPECT_EQ(all.height, 2160);
    EXPECT_EQ(all.fps, 30);
    EXPECT_TRUE(all.atGiven);
    // Noon UTC on day 18853 after 1970: 18853 * 86400 + 43200.
    EXPECT_EQ(unixSeconds(all.at), 1628942400);
    EXPECT_EQ(all.holdSeconds, 2.5);
    EXPECT_EQ(all.stillsDir, "out/stills");
    // The upper-case ending picks the container just as .mkv would.
    EXPECT_EQ(all.container, Container::Mkv);
}

TEST(CaptureOptions, RefusalsNameWhatIsWrong)
{
    const struct
    {
        std::vector<std::string> args;
        // A fragment looked for anywhere in the message, so the wording around it, such as a
        // quoted argument, may change without breaking the row.
        const char* says;
    } cases[] = {
        {{}, "no OUTPUT given"},
        {{"show.avi"}, "OUTPUT must end in .mp4 or .mkv"},
        {{"show"}, "OUTPUT must end in .mp4 or .mkv"},
        {{"--fps", "25", "a.mp4"}, "--fps takes a divisor of 60"},
        {{"--fps", "0", "a.mp4"}, "--fps takes a divisor of 60"},
        {{"--fps", "120", "a.mp4"}, "--fps takes a divisor of 60"},
        {{"--size", "1280x721", "a.mp4"}, "--size takes even sides"},
        {{"--size", "8194x4320", "a.mp4"}, "--size takes even sides"},
        {{"--size", "1280*720", "a.mp4"}, "--size takes WIDTHxHEIGHT"},
        {{"--size", "-2x4", "a.mp4"}, "--size takes WIDTHxHEIGHT"},
        {{"--hold", "-1", "a.mp4"}, "--hold takes seconds"},
        {{"--hold", "1e9", "a.mp4"}, "--hold takes seconds"},
        // Decimal only: strtod alone would read these as 16, 1000, infinity and 5.
        {{"--hold", "0x10", "a.mp4"}, "--hold takes seconds"},
        {{"--hold", "1e3", "a.mp4"}, "--hold takes seconds"},
        {{"--hold", "inf", "a.mp4"}, "--hold takes seconds"},
        {{"--hold", " 5", "a.mp4"}, "--hold takes seconds"},
        {{"--hold", "+5", "a.mp4"}, "--hold takes seconds"},
        {{"--hold", "1.2.3", "a.mp4"}, "--hold takes seconds"},
        {{"--hold", ".", "a.mp4"}, "--hold takes seconds"},
        {{"--fps", "0x3c", "a.mp4"}, "--fps takes a divisor of 60"},
        {{"--size", "0x500x0x2d0", "a.mp4"}, "--size takes WIDTHxHEIGHT"},
        {{"--at", "2021-08-14T15:00:00", "a.mp4"}, "--at takes an ISO 8601 time"},
        {{"--fps"}, "--fps needs a value"},
        {{"--loop", "a.mp4"}, "unknown option --loop"},
        {{"a.mp4", "b.mkv"}, "one OUTPUT only"},
    };
    for (const auto& c : cases)
    {
        // Fresh for each row, so neither a value nor a message left by one refusal can satisfy the
        // next.
        Options o;
        std::string error;
        EXPECT_FALSE(parse(c.args, o, error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << "got: " << error;
    }
}

// The accepted side of the --hold refusals: leading zeros do not make a number octal (007 is 7),
// and digits may be missing on one side of the point but not on both.
TEST(CaptureOptions, HoldTakesPlainDecimals)
{
    const struct
    {
        const char* text;
        double seconds;
    } cases[] = {{"0", 0.0}, {"10", 10.0}, {"007", 7.0}, {".5", 0.5}, {"3.", 3.0}, {"86400", 86400.0}};
    for (const auto& c : cases)
    {
        Options o;
        std::string error;
        ASSERT_TRUE(parse({"--hold", c.text, "a.mp4"}, o, error)) << c.text << ": " << error;
        // Exact comparison works because every value in the table, 0.5 included, has an exact
        // binary form.
        EXPECT_EQ(o.holdSeconds, c.seconds) << c.text;
    }
}

// The first four rows write one moment in different ways: 15:00 at +02:00 and 10:30 at -0230 are
// both 13:00 UTC. The year limit applies to the year as written, before the zone shifts it:
// 1678-01-01T00:00:00+23:59 is 00:01 UTC on 1677-12-31 and parses, while 23:59:59Z on that same
// day, a later moment, is out of range.
TEST(CaptureOptions, IsoTimesWithTheirZones)
{
    const struct
    {
        const char* text;
        IsoTime result;
        // Compared for Parsed rows only; the 0 in the others is filler.
        std::int64_t micros; // since 1970
    } cases[] = {
        {"2021-08-14T15:00:00+02:00", IsoTime::Parsed, 1628946000000000},
        {"2021-08-14T13:00:00Z", IsoTime::Parsed, 1628946000000000},
        {"2021-08-14t13:00z", IsoTime::Parsed, 1628946000000000},
        {"2021-08-14T10:30:00-0230", IsoTime::Parsed, 1628946000000000},
        {"2021-08-14 13:00:00.25Z", IsoTime::Parsed, 1628946000250000},
        {"2021-08-14T13:00:00,000001Z", IsoTime::Parsed, 1628946000000001},
        {"2024-02-29T00:00:00Z", IsoTime::Parsed, 1709164800000000},
        {"1969-12-31T23:59:59Z", IsoTime::Parsed, -1000000},
        // The clock's 64-bit nanoseconds end on 1677-09-21 and 2262-04-11: the years it holds whole, in any zone.
        {"1678-01-01T00:00:00+23:59", IsoTime::Parsed, -9214646340000000},
        {"2261-12-31T23:59:59.999999-23:59", IsoTime::Parsed, 9214732739999999},
        {"1677-12-31T23:59:59Z", IsoTime::OutOfRange, 0},
        {"2262-01-01T00:00:00Z", IsoTime::OutOfRange, 0},
        {"2300-01-01T00:00:00Z", IsoTime::OutOfRange, 0},
        {"9999-12-31T23:59:59Z", IsoTime::OutOfRange, 0},
        {"0000-01-01T00:00:00Z", IsoTime::OutOfRange, 0},
        {"2300-02-30T00:00:00Z", IsoTime::Malformed, 0},      // no such day, whatever the year
        {"2021-08-14T13:00:00", IsoTime::Malformed, 0},       // no zone
        {"2021-02-29T00:00:00Z", IsoTime::Malformed, 0},      // no such day
        {"2021-08-14T24:00:00Z", IsoTime::Malformed, 0},      // no such hour
        {"2021-08-14T13:00:00.Z", IsoTime::Malformed, 0},     // a point without digits
        {"2021-08-14T13:00:00Z junk", IsoTime::Malformed, 0}, // trailing text
        {"21-08-14T13:00Z", IsoTime::Malformed, 0},
    };
    for (const auto& c : cases)
    {
        // Seven seconds past 1970 is a moment no row names, so a write during a refusal would
        // show.
        const system_clock::time_point untouched(std::chrono::seconds(7));
        system_clock::time_point t = untouched;
        EXPECT_EQ(parseIsoTime(c.text, t), c.result) << c.text;
        if (c.result == IsoTime::Parsed)
        {
            EXPECT_EQ(unixMicros(t), c.micros) << c.text;
        }
        else
        {
            // Holds for both kinds of refusal, OutOfRange and Malformed: the caller's time keeps
            // its earlier value.
            EXPECT_EQ(t, untouched) << c.text;
        }
    }
}

TEST(CaptureOptions, AtOutsideTheClockIsRefusedInOneLine)
{
    Options o;
    std::string error;
    EXPECT_FALSE(parse({"--at", "2300-01-01T00:00:00Z", "a.mp4"}, o, error));
    // The whole message is compared, since a well-formed time outside the years must not get the
    // "takes an ISO 8601 time" refusal that a malformed one gets.
    EXPECT_EQ(error, "--at takes a year from 1678 to 2261, the years the clock holds (got \"2300-01-01T00:00:00Z\")");
    // Seeing --at is not enough to set the flag; a refused value leaves it false.
    EXPECT_FALSE(o.atGiven);
}

// Found by the fuzzer: an argument holding a line break made a refusal of two lines.
TEST(CaptureOptions, ARefusalQuotingControlCharactersStaysOneLine)
{
    const struct
    {
        std::vector<std::string> args;
        // The doubled backslashes stand for visible text: a line feed, byte 10, must appear as a
        // backslash, an x and the two lower-case hex digits 0a. The rows cover three places that
        // quote an argument: a value, an option's name and the output.
        const char* error;
    } cases[] = {
        {{"--at", "2300-01-\n", "a.mp4"},
         "--at takes an ISO 8601 time with its zone, such as "
         "2021-08-14T12:00:00+02:00 (got \"2300-01-\\x0a\")"},
        {{"--lo\rop", "a.mp4"}, "unknown option --lo\\x0dop"},
        {{"show\x1b[2J"}, "OUTPUT must end in .mp4 or .mkv (got \"show\\x1b[2J\")"},
    };
    for (const auto& c : cases)
    {
        Options o;
        std::string error;
        EXPECT_FALSE(parse(c.args, o, error));
        // Full equality, so a raw control character left anywhere in the message fails the row.
        EXPECT_EQ(error, c.error);
    }
}

// Options ahead of the two dashes still count, as --hold 1 shows, and the name after them must
// still end in .mp4 or .mkv.
TEST(CaptureOptions, AfterTwoDashesEveryArgumentIsTheOutputsName)
{
    const struct
    {
        std::vector<std::string> args;
        // Null marks a row that must be refused.
        const char* output;
    } cases[] = {
        {{"--", "-clip.mkv"}, "-clip.mkv"},
        {{"--hold", "1", "--", "--help.mp4"}, "--help.mp4"},
        {{"--", "--"}, nullptr},  // "--" itself is a name then, and no .mp4 or .mkv
        {{"-clip.mkv"}, nullptr}, // an option without them
    };
    for (const auto& c : cases)
    {
        Options o;
        std::string error;
        const bool parsed = parse(c.args, o, error);
        // Reading args after the call is fine because parse worked on its own copy, and no row is
        // empty, which back() requires.
        EXPECT_EQ(parsed, c.output != nullptr) << c.args.back() << ": " << error;
        if (parsed)
        {
            EXPECT_EQ(o.output, c.output);
        }
    }
}
} // namespace
