// Reading the capture's command line; every refusal is one line that names the culprit.
#include "capture/Options.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Sizes beyond this are no video a player plays, and no render texture a small GPU makes.
constexpr int largestSide = 8192;
// The refusals in parseOptions spell these limits out as 16, 8192 and 86400, so a change here
// needs one there too.
constexpr int smallestSide = 16;
constexpr double longestHold = 24.0 * 3600.0;

// Digits only, so signs and spaces are refused. At nine digits the largest value is 999999999,
// which fits a 32-bit int, and atoi cannot overflow.
bool parseInt(const std::string& text, int& value)
{
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    value = std::atoi(text.c_str());
    return true;
}

// Splits at the first 'x', lower case only. In "10x20x30" the second part is "20x30", which
// parseInt refuses. The width may already be written when the height fails.
bool parseSize(const std::string& text, int& width, int& height)
{
    const std::string::size_type x = text.find('x');
    return x != std::string::npos && parseInt(text.substr(0, x), width) && parseInt(text.substr(x + 1), height);
}

// Plain decimal seconds, such as 10, 2.5 or .5: no sign, exponent, hexadecimal or words that strtod would take.
bool parseSeconds(const std::string& text, double& seconds)
{
    std::size_t digitCount = 0;
    std::size_t points = 0;
    for (char c : text)
    {
        if (std::isdigit(static_cast<unsigned char>(c)))
            ++digitCount;
        else if (c == '.')
            ++points;
        else
            return false;
    }
    // Refuses an empty text, a lone "." and "1.2.3".
    if (digitCount == 0 || points > 1)
        return false;
    // A long enough run of digits overflows to infinity, which the finite check turns into a
    // refusal.
    seconds = std::strtod(text.c_str(), nullptr);
    return std::isfinite(seconds);
}

// An argument as a refusal quotes it: control characters written as \xNN, so the refusal stays one line.
std::string shown(const std::string& text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (char c : text)
    {
        // Where char is signed, the bytes of UTF-8 letters are negative and would count as control
        // characters; unsigned, they pass through unchanged. An escape byte, 0x1b, becomes \x1b.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            out += std::string("\\x") + hex[u >> 4] + hex[u & 15];
        else
            out += c;
    }
    return out;
}

// Ignores case in the text only, so the suffix must be given in lower case: "A.MP4" ends with
// ".mp4".
bool endsWith(const std::string& text, const char* suffix)
{
    const std::size_t n = std::strlen(suffix);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i])
            return false;
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's civil calendar algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February count as the end of the year before, which puts the leap day last and
    // keeps it out of the month arithmetic.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted first to round down: year -1
    // belongs to era -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: April gives (153 * 1 + 2) / 5 = 31, the length of March.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year is 1969, era 4, year of era 369 and day of year 306, so the day of
    // era is 135080; 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must already be known to lie from 1 to 12, as it indexes the table.
int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Reads exactly `count` digits at `pos`.
bool digits(const std::string& s, std::size_t& pos, std::size_t count, int& value)
{
    if (pos + count > s.size())
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const char c = s[pos + i];
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + (c - '0');
    }
    // The position moves only once all the digits are read; on failure it stays, though the value
    // may be partly written.
    pos += count;
    return true;
}

// Steps over the character only if it is there, so the same call serves for required separators
// and for optional ones.
bool expect(const std::string& s, std::size_t& pos, char c)
{
    if (pos < s.size() && s[pos] == c)
    {
        ++pos;
        return true;
    }
    return false;
}
} // namespace

capture::IsoTime capture::parseIsoTime(const std::string& s, std::chrono::system_clock::time_point& time)
{
    constexpr IsoTime malformed = IsoTime::Malformed;
    std::size_t pos = 0;
    // Seconds may be left out, so they alone need a starting value.
    int year, month, day, hour, minute, second = 0;
    if (!digits(s, pos, 4, year) || !expect(s, pos, '-') || !digits(s, pos, 2, month) || !expect(s, pos, '-') ||
        !digits(s, pos, 2, day))
        return malformed;
    if (!(expect(s, pos, 'T') || expect(s, pos, 't') || expect(s, pos, ' ')))
        return malformed;
    if (!digits(s, pos, 2, hour) || !expect(s, pos, ':') || !digits(s, pos, 2, minute))
        return malformed;
    std::int64_t micros = 0;
    if (expect(s, pos, ':'))
    {
        if (!digits(s, pos, 2, second))
            return malformed;
        if (expect(s, pos, '.') || expect(s, pos, ','))
        {
            // Each digit is worth a tenth of the one before: ".25" gives 2 * 100000 + 5 * 10000 =
            // 250000 microseconds. From the seventh digit on the scale is 0, so further digits are
            // read but add nothing.
            std::int64_t scale = 100000;
            const std::size_t first = pos;
            while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])))
            {
                micros += (s[pos] - '0') * scale;
                scale /= 10;
                ++pos;
            }
            if (pos == first)
                return malformed;
        }
    }
    // The month is tested before daysInMonth uses it. Hour 24 and second 60 are refused, so a leap
    // second cannot be given.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return malformed;

    // The zone is required: a capture must not depend on where it is made.
    int offsetMinutes = 0;
    if (expect(s, pos, 'Z') || expect(s, pos, 'z'))
    {
    }
    else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
    {
        const int sign = s[pos++] == '-' ? -1 : 1;
        int zh, zm;
        if (!digits(s, pos, 2, zh))
            return malformed;
        // The result is ignored on purpose: both +02:00 and +0200 are accepted.
        expect(s, pos, ':');
        if (!digits(s, pos, 2, zm) || zh > 23 || zm > 59)
            return malformed;
        offsetMinutes = sign * (zh * 60 + zm);
    }
    else
        return malformed;
    // Anything left after the zone, even a space, makes the text malformed.
    if (pos != s.size())
        return malformed;
    // Checked before any arithmetic: a year outside would overflow the clock's count.
    if (year < firstYear || year > lastYear)
        return IsoTime::OutOfRange;

    // Local time minus its offset is UTC: 12:00 at +02:00 becomes 10:00. The year was checked in
    // local time, but an offset stays under a day and the clock's range reaches months past both
    // end years.
    const std::int64_t seconds = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                                 hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    time = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::microseconds(seconds * 1000000 + micros)));
    return IsoTime::Parsed;
}

// Values go straight into options as they are read, so after a refusal some fields may already be
// changed. Help returns at once, before any output is required, so the caller must look at it
// before using options.
bool capture::parseOptions(int argc, char** argv, Options& options, bool& help, std::string& error)
{
    help = false;
    bool haveOutput = false;
    bool endOfOptions = false; // after "--" every argument is the output's name, however it begins
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // A lone "-" is not an option; it is taken as the output and then fails the extension
        // check.
        const bool option = !endOfOptions && arg.size() > 1 && arg[0] == '-';
        if (option && (arg == "--help" || arg == "-h"))
        {
            help = true;
            return true;
        }
        else if (option && (arg == "--size" || arg == "--fps" || arg == "--at" || arg == "--hold" || arg == "--stills"))
        {
            if (i + 1 >= argc)
            {
                error = shown(arg) + " needs a value";
                return false;
            }
            // The next argument is the value whatever it looks like: "--stills --hold" names a
            // folder called "--hold".
            const std::string value = argv[++i];
            if (arg == "--size")
            {
                if (!parseSize(value, options.width, options.height))
                {
                    error = "--size takes WIDTHxHEIGHT, such as 1920x1080 (got \"" + shown(value) + "\")";
                    return false;
                }
                // Sides must be even because 4:2:0 chroma has one sample for every two pixels
                // across and down.
                if (options.width < smallestSide || options.height < smallestSide || options.width > largestSide ||
                    options.height > largestSide || options.width % 2 != 0 || options.height % 2 != 0)
                {
                    error = "--size takes even sides from 16 to 8192 pixels (got " + shown(value) + ")";
                    return false;
                }
            }
            else if (arg == "--fps")
            {
                // The show steps at 60 Hz; a video can only sample whole frames of it.
                if (!parseInt(value, options.fps) || options.fps < 1 || showRate % options.fps != 0)
                {
                    // Zero is caught before the remainder would divide by it; 24 is refused
                    // because 60 % 24 is 12.
                    error = "--fps takes a divisor of 60, such as 60, 30 or 20 (got " + shown(value) + ")";
                    return false;
                }
            }
            else if (arg == "--at")
            {
                const IsoTime parsed = parseIsoTime(value, options.at);
                if (parsed == IsoTime::Malformed)
                {
                    error = "--at takes an ISO 8601 time with its zone, such as 2021-08-14T12:00:00+02:00 (got \"" +
                            shown(value) + "\")";
                    return false;
                }
                if (parsed == IsoTime::OutOfRange)
                {
                    error = "--at takes a year from " + std::to_string(firstYear) + " to " + std::to_string(lastYear) +
                            ", the years the clock holds (got \"" + shown(value) + "\")";
                    return false;
                }
                // Marks the time as chosen, since the value of the time alone cannot tell that.
                options.atGiven = true;
            }
            else if (arg == "--hold")
            {
                // parseSeconds admits no sign, so only the upper limit needs a test.
                if (!parseSeconds(value, options.holdSeconds) || options.holdSeconds > longestHold)
                {
                    error = "--hold takes seconds from 0 to 86400 (got \"" + shown(value) + "\")";
                    return false;
                }
            }
            else
            {
                // An empty folder name means no stills in Options, so an empty value would
                // silently switch them off.
                if (value.empty())
                {
                    error = "--stills needs a folder";
                    return false;
                }
                options.stillsDir = value;
            }
            continue;
        }
        else if (option && arg == "--")
        {
            endOfOptions = true;
            continue;
        }
        else if (option)
        {
            error = "unknown option " + shown(arg);
            return false;
        }
        if (haveOutput)
        {
            error = "one OUTPUT only (got \"" + shown(options.output) + "\" and \"" + shown(arg) + "\")";
            return false;
        }
        options.output = arg;
        haveOutput = true;
    }
    // A flag rather than a test for an empty name: an empty argument counts as given and is
    // refused below, with its quotes shown.
    if (!haveOutput)
    {
        error = "no OUTPUT given: name a .mp4 or .mkv file";
        return false;
    }
    // The name's ending alone picks the container, and with it the sound codec.
    if (endsWith(options.output, ".mp4"))
        options.container = Container::Mp4;
    else if (endsWith(options.output, ".mkv"))
        options.container = Container::Mkv;
    else
    {
        error = "OUTPUT must end in .mp4 or .mkv (got \"" + shown(options.output) + "\")";
        return false;
    }
    return true;
}
