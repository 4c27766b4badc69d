// How far a capture has got, on stderr: a bar on a terminal, a line every few seconds in a log.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace capture
{

// "[#####-----]  1234/2820 frames  2.4x  0:12 left": the bar is `width` characters wide.
std::string progressBar(std::int64_t done, std::int64_t total, double speed, double secondsLeft, int width);

class Progress
{
  public:
    explicit Progress(int fps);
    // Called after each video frame; total may still be an estimate.
    void update(std::int64_t done, std::int64_t total);
    // Clears the bar, so the next line starts clean.
    void end();
    // Video seconds written per second of work.
    double speed() const;
    double elapsed() const;

  private:
    int m_fps;
    bool m_terminal;
    std::int64_t m_done = 0;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_last;
    bool m_drawn = false;
};

} // namespace capture
