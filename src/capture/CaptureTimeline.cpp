// The capture's timeline: sounds that "play" from the frame they were started on, sample-exact.
#include "capture/CaptureTimeline.hpp"
#include "capture/Options.hpp"

#include <algorithm>

std::int64_t capture::samplesAtFrame(std::int64_t frame, unsigned int sampleRate)
{
    return frame * static_cast<std::int64_t>(sampleRate) / showRate;
}

capture::CaptureTimeline::CaptureTimeline(unsigned int sampleRate, std::int64_t musicSamples,
                                          std::chrono::system_clock::time_point start)
    : m_sampleRate(sampleRate), m_musicSamples(musicSamples), m_start(start)
{
}

sf::Time capture::CaptureTimeline::samplesToTime(std::int64_t samples) const
{
    return sf::microseconds(samples * 1000000 / static_cast<std::int64_t>(m_sampleRate));
}

sf::Time capture::CaptureTimeline::jingleOffset() const
{
    // Like a real sound: zero before it plays and again once stopped at the hand-over.
    if (m_jingleFrame < 0 || m_handOverFrame >= 0)
        return sf::Time::Zero;
    return samplesToTime(samplesAtFrame(m_frame - m_jingleFrame, m_sampleRate));
}

sf::Time capture::CaptureTimeline::musicOffset() const
{
    if (m_handOverFrame < 0)
        return sf::Time::Zero;
    // A finished track reads its full length rather than the live sound's zero, so no mark runs backwards.
    return samplesToTime(std::min(samplesAtFrame(m_frame - m_handOverFrame, m_sampleRate), m_musicSamples));
}

bool capture::CaptureTimeline::musicFinished() const
{
    return m_handOverFrame >= 0 && samplesAtFrame(m_frame - m_handOverFrame, m_sampleRate) >= m_musicSamples;
}

void capture::CaptureTimeline::startJingle()
{
    if (m_jingleFrame < 0)
        m_jingleFrame = m_frame;
}

void capture::CaptureTimeline::handOver()
{
    if (m_handOverFrame < 0)
        m_handOverFrame = m_frame;
}

std::chrono::system_clock::time_point capture::CaptureTimeline::wallClock() const
{
    // Frame time in whole microseconds, so a capture is reproducible to the frame.
    return m_start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                         std::chrono::microseconds(m_frame * 1000000 / showRate));
}

std::int64_t capture::CaptureTimeline::jingleSampleAt(std::int64_t sample) const
{
    if (m_jingleFrame < 0)
        return -1;
    const std::int64_t from = samplesAtFrame(m_jingleFrame, m_sampleRate);
    if (sample < from || (m_handOverFrame >= 0 && sample >= samplesAtFrame(m_handOverFrame, m_sampleRate)))
        return -1;
    return sample - from;
}

std::int64_t capture::CaptureTimeline::musicSampleAt(std::int64_t sample) const
{
    if (m_handOverFrame < 0)
        return -1;
    const std::int64_t at = sample - samplesAtFrame(m_handOverFrame, m_sampleRate);
    return at >= 0 && at < m_musicSamples ? at : -1;
}
