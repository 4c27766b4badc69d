// The show stepped frame by frame: the music clock, the sound control and the wall clock follow a frame count.
#pragma once

#include "app/Timeline.hpp"

#include <cstdint>

namespace capture
{

// Sample frames of a 60 Hz show frame at the tracks' rate: 44100 / 60 = 735.
std::int64_t samplesAtFrame(std::int64_t frame, unsigned int sampleRate);

class CaptureTimeline : public Timeline
{
  public:
    // Both tracks' rate, the soundtrack's length in sample frames, and the wall clock of frame 0.
    CaptureTimeline(unsigned int sampleRate, std::int64_t musicSamples, std::chrono::system_clock::time_point start);

    // The frame being rendered; the show's frames follow one another at 60 Hz.
    void setFrame(std::int64_t frame) { m_frame = frame; }
    std::int64_t frame() const { return m_frame; }

    sf::Time jingleOffset() const override;
    sf::Time musicOffset() const override;
    bool musicFinished() const override;
    void startJingle() override;
    void handOver() override;
    std::chrono::system_clock::time_point wallClock() const override;

    // Where the sound of output sample `sample` comes from: -1 when none.
    std::int64_t jingleSampleAt(std::int64_t sample) const;
    std::int64_t musicSampleAt(std::int64_t sample) const;

    // Frames at which the sounds were started; -1 until then.
    std::int64_t jingleFrame() const { return m_jingleFrame; }
    std::int64_t handOverFrame() const { return m_handOverFrame; }

  private:
    sf::Time samplesToTime(std::int64_t samples) const;

    unsigned int m_sampleRate;
    std::int64_t m_musicSamples;
    std::chrono::system_clock::time_point m_start;
    std::int64_t m_frame = 0;
    std::int64_t m_jingleFrame = -1;
    std::int64_t m_handOverFrame = -1;
};

} // namespace capture
