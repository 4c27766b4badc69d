// The mastering of a rendered track, a piece at a time: the two chips cross-mixed, a DC blocker, the gain, a
// short fade-in and the fade-out. Arithmetic and exact rounding only, no cos() or exp(): glibc and musl may differ
// in their last bit, and the page must give the desktop's samples.
#pragma once

#include "sound/TrackRate.hpp"

#include <cstdint>

namespace synth
{

struct Mastering
{
    long frames = 0; // the track's length; the fade-out ends on its last frame
    int fadeOut = 0; // frames
    long start = 0;  // frames of emulation before the grid's first tick, left out
    double gain = 0; // on the filtered signal, so its peak sits at kPeak
};

constexpr double kPeak = 0.8414; // -1.5 dBFS, safely under the -1 dBFS ceiling

class Master
{
  public:
    explicit Master(const Mastering& m);

    // Masters count frames of raw interleaved stereo into out, frames at position() onwards.
    void run(const short* raw, long count, int16_t* out);
    // The filtered signal alone, for the gain: the highest magnitude of its samples so far.
    void measure(const short* raw, long count);
    double peak() const { return m_peak; }
    long position() const { return m_frame; }

    static double gainFor(double peak) { return kPeak * 32767.0 / peak; }

  private:
    void filter(const short* frame, double out[2]);

    Mastering m_m;
    long m_frame = 0;
    double m_prevIn[2] = {0, 0}, m_prevOut[2] = {0, 0};
    double m_peak = 1e-9;
};

} // namespace synth
