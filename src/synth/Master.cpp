#include "synth/Master.hpp"

#include <algorithm>
#include <cmath>

namespace synth
{

namespace
{

constexpr int kFadeIn = 32;     // frames; softens the first edge, not the downbeat
constexpr double kCross = 0.25; // share of each chip sent to the far side
// The DC blocker's corner at 5 Hz.
constexpr double kKeep = 1.0 - 2.0 * 3.14159265358979323846 * 5.0 / sound::trackSampleRate;

} // namespace

Master::Master(const Mastering& m) : m_m(m)
{
}

void Master::filter(const short* frame, double out[2])
{
    for (int ch = 0; ch < 2; ++ch)
    {
        double x = (1 - kCross) * frame[ch] + kCross * frame[1 - ch];
        if (m_frame == 0)
            m_prevIn[ch] = x;
        m_prevOut[ch] = x - m_prevIn[ch] + kKeep * m_prevOut[ch];
        m_prevIn[ch] = x;
        out[ch] = m_prevOut[ch];
    }
}

void Master::measure(const short* raw, long count)
{
    for (long i = 0; i < count; ++i, ++m_frame)
    {
        double y[2];
        filter(raw + 2 * i, y);
        m_peak = std::max({m_peak, std::fabs(y[0]), std::fabs(y[1])});
    }
}

void Master::run(const short* raw, long count, int16_t* out)
{
    for (long i = 0; i < count; ++i, ++m_frame)
    {
        double y[2];
        filter(raw + 2 * i, y);
        double g = m_m.gain;
        if (m_frame < kFadeIn)
            g *= static_cast<double>(m_frame) / kFadeIn;
        long left = m_m.frames - 1 - m_frame;
        if (left < m_m.fadeOut)
        {
            double t = static_cast<double>(left) / m_m.fadeOut; // a smoothstep: the raised cosine without cos()
            g *= t * t * (3.0 - 2.0 * t);
        }
        for (int ch = 0; ch < 2; ++ch)
            out[2 * i + ch] = static_cast<int16_t>(std::clamp(std::lround(y[ch] * g), -32768L, 32767L));
    }
}

} // namespace synth
