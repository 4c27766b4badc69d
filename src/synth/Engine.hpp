// One track made as it plays: its tune emulated and mastered a piece at a time, every sample the committed FLAC's.
#pragma once

#include "synth/Emulation.hpp"
#include "synth/Master.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace synth
{

// What the mastering needs from the whole track, worked out once by sidrender (assets/<track>.mastering) for
// the tune whose hash it names.
struct TrackData
{
    uint64_t tune = 0;
    Mastering mastering;
};

std::string formatTrackData(const TrackData& data);
// Throws std::runtime_error naming the line and what was expected there.
TrackData parseTrackData(const std::string& text);

class Engine
{
  public:
    // Throws std::runtime_error when the tune does not load or the data is another tune's.
    Engine(const uint8_t* sid, std::size_t size, const TrackData& data);

    // Masters the next frames into out (interleaved stereo); returns how many, fewer only at the track's end.
    long render(int16_t* out, long frames);
    long frames() const { return m_frames; }
    long position() const { return m_master.position(); }
    const Dither& dither() const { return m_emulation.dither(); }

  private:
    Emulation m_emulation;
    Master m_master;
    long m_frames;
    std::vector<short> m_raw;
};

} // namespace synth
