// ISO times from any bytes: one that parses says the moment the C library's calendar gives for it, written back
// in UTC; a refusal leaves the time alone.
#include "Check.hpp"
#include "capture/Options.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace
{
using Clock = std::chrono::system_clock;

std::int64_t micros(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// The moment in the parser's own form, by gmtime: another calendar than the parser's.
std::string utcText(std::int64_t us)
{
    const std::int64_t floorSeconds = us >= 0 ? us / 1000000 : -((-us + 999999) / 1000000);
    const std::time_t seconds = static_cast<std::time_t>(floorSeconds);
    std::tm tm{};
    FUZZ_CHECK(gmtime_r(&seconds, &tm) != nullptr, "a moment the C library can write");
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06lldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(us - floorSeconds * 1000000));
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Clock::time_point untouched = Clock::time_point(std::chrono::seconds(12345));
    Clock::time_point time = untouched;
    const capture::IsoTime verdict = capture::parseIsoTime(text, time);
    if (verdict != capture::IsoTime::Parsed)
    {
        FUZZ_CHECK(time == untouched, "a refused time is not written");
        return 0;
    }
    const std::string again = utcText(micros(time));
    // A zone may carry the first or last day of the years held into the year beyond.
    const int utcYear = std::stoi(again.substr(0, 4));
    FUZZ_CHECK(utcYear >= capture::firstYear - 1 && utcYear <= capture::lastYear + 1, "a moment in the years held");
    if (utcYear < capture::firstYear || utcYear > capture::lastYear)
        return 0;
    Clock::time_point back = untouched;
    FUZZ_CHECK(capture::parseIsoTime(again, back) == capture::IsoTime::Parsed, "the moment written back parses");
    FUZZ_CHECK(back == time, "the moment written back is the same moment");
    return 0;
}
