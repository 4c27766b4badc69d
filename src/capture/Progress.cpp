// Progress on stderr, throttled so that reporting never costs a frame.
#include "capture/Progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace
{
constexpr double barInterval = 0.2; // seconds between redraws of the bar
// Seconds between lines when stderr is not a terminal, where each report stays in the log.
constexpr double lineInterval = 5.0;
constexpr int barWidth = 30;

std::string minutesAndSeconds(double seconds)
{
    // Rounded before the split, so 59.6 seconds reads 1:00 and never 0:60.
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof(text), "%ld:%02ld", whole / 60, whole % 60);
    return text;
}
} // namespace

std::string capture::progressBar(std::int64_t done, std::int64_t total, double speed, double secondsLeft, int width)
{
    // The clamp keeps the filled part within the width; beyond it, the count of dashes below would
    // go negative and turn into a huge size. An empty total shows an empty bar.
    const double share = total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0) : 0.0;
    // Rounds down, so the bar is full only at the end: 50 of 200 frames at width 30 is 7.5, drawn
    // as 7 marks and 23 dashes.
    const int filled = static_cast<int>(share * width);
    std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                      std::string(static_cast<std::size_t>(width - filled), '-') + "]";
    char text[128];
    std::snprintf(text, sizeof(text), "  %lld/%lld frames  %.1fx  %s left", static_cast<long long>(done),
                  static_cast<long long>(total), speed, minutesAndSeconds(secondsLeft).c_str());
    return bar + text;
}

// The last report is set to the start, so the first one waits a full interval. That copy needs
// m_start declared before m_last.
capture::Progress::Progress(int fps)
    : m_fps(fps), m_terminal(isatty(STDERR_FILENO) == 1), m_start(std::chrono::steady_clock::now()), m_last(m_start)
{
}

double capture::Progress::elapsed() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

double capture::Progress::speed() const
{
    const double seconds = elapsed();
    // Seconds of video made per second of real time: 600 frames at 60 fps in 4 seconds is 2.5.
    return seconds > 0.0 ? static_cast<double>(m_done) / m_fps / seconds : 0.0;
}

void capture::Progress::update(std::int64_t done, std::int64_t total)
{
    // Stored before the throttle can return, so speed() counts the frames of unreported updates
    // too.
    m_done = done;
    const auto now = std::chrono::steady_clock::now();
    const double sinceLast = std::chrono::duration<double>(now - m_last).count();
    if (sinceLast < (m_terminal ? barInterval : lineInterval))
        return;
    m_last = now;
    // The average since the start, with a floor on the time against division by zero. With 300 of
    // 900 frames done in 10 seconds, the rate is 30 and 20 seconds are left.
    const double rate = static_cast<double>(done) / std::max(elapsed(), 1e-6);
    const double left = rate > 0.0 ? static_cast<double>(std::max<std::int64_t>(total - done, 0)) / rate : 0.0;
    if (m_terminal)
    {
        // Returns to the line's start and clears what follows the new text, so a shorter bar
        // leaves no tail of the longer one.
        std::fprintf(stderr, "\r%s\033[K", progressBar(done, total, speed(), left, barWidth).c_str());
        m_drawn = true;
    }
    else
        std::fprintf(stderr, "vimbra-capture: %lld/%lld frames, %.1fx real time, %s left\n",
                     static_cast<long long>(done), static_cast<long long>(total), speed(),
                     minutesAndSeconds(left).c_str());
    std::fflush(stderr);
}

void capture::Progress::end()
{
    // Wipes the bar so that later output starts on a clean line; with none drawn, as in a log, it
    // writes nothing.
    if (m_drawn)
        std::fprintf(stderr, "\r\033[K");
    m_drawn = false;
}
