// Scores from any bytes through the parser and the compiler: a mistake is a score::Error naming a line of the
// text on one line; anything else thrown, a crash or a hang is a finding; what compiles is a tune the player
// can play.
#include "Check.hpp"
#include "score.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    try
    {
        const score::Song song = score::parse(text);
        const std::vector<score::Frame> frames = score::compile(song);
        FUZZ_CHECK(score::tickCount(song) > 0 && score::tickCount(song) <= score::kStreamRoom,
                   "a tick count the player's memory holds");
        FUZZ_CHECK(static_cast<long>(frames.size()) == score::tickCount(song), "one frame of writes per tick");
        const long period = score::timerPeriod(song);
        FUZZ_CHECK(period >= 1 && period <= score::kMaxTimerPeriod, "a period the player's timer counts");
        for (const score::Frame& frame : frames)
            for (const score::Write& write : frame)
                FUZZ_CHECK(write.reg <= 0x18 || (write.reg >= 0x20 && write.reg <= 0x38), "a SID register");
    }
    catch (const score::Error& e)
    {
        const std::string what = e.what();
        FUZZ_CHECK(e.line() >= 1 && e.line() <= lines, "the mistake's line is one of the score's");
        FUZZ_CHECK(what.rfind("expected ", 0) == 0, "the message says what was expected");
        FUZZ_CHECK(what.find('\n') == std::string::npos, "the message is one line");
    }
    return 0;
}
