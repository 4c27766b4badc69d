// Sample-exact sound for a capture: the jingle until the hand-over, then the soundtrack, then silence.
#include "capture/SoundMix.hpp"

#include "capture/Options.hpp"

#include <algorithm>
#include <string>

namespace
{
// Copies sound into the capture's output one sample frame at a time, from whichever of two decoded
// tracks the timeline names at that moment. load() must succeed before mix(), which relies on its
// check that both tracks already have the output's rate and channel count and so converts nothing.
// The tracks are views into the buffers' own samples.
capture::Track trackOf(const sound::SoundBuffer& buffer)
{
    capture::Track track;
    track.samples = buffer.getSamples();
    track.channels = buffer.getChannelCount();
    track.rate = buffer.getSampleRate();
    // A frame is one sample per channel: 88200 samples in stereo make 44100 frames. No channels
    // gives 0 rather than a division by zero, and load() refuses such a track.
    track.frames = track.channels ? static_cast<std::int64_t>(buffer.getSampleCount() / track.channels) : 0;
    return track;
}
} // namespace

bool capture::SoundMix::load(const sound::SoundBuffer& jingle, const sound::SoundBuffer& soundtrack, std::string& error)
{
    m_jingle = trackOf(jingle);
    m_music = trackOf(soundtrack);
    for (const Track* track : {&m_jingle, &m_music})
        if (track->rate != sampleRate || track->channels != channels || track->frames == 0)
        {
            error = "the embedded tracks are not " + std::to_string(sampleRate) + " Hz stereo";
            return false;
        }
    return true;
}

void capture::SoundMix::mix(const CaptureTimeline& timeline, std::int64_t from, std::int64_t to,
                            std::vector<std::int16_t>& out) const
{
    const std::int64_t width = channels;
    // Zero is silence, so positions where no track plays need no further work.
    out.assign(static_cast<std::size_t>((to - from) * width), 0);
    for (std::int64_t s = from; s < to; ++s)
    {
        const std::int16_t* source = nullptr;
        const std::int64_t j = timeline.jingleSampleAt(s);
        const std::int64_t m = timeline.musicSampleAt(s);
        // The jingle wins where both positions are valid; past its last frame the soundtrack is
        // tried.
        if (j >= 0 && j < m_jingle.frames)
            source = m_jingle.samples + j * width;
        else if (m >= 0)
            source = m_music.samples + m * width;
        if (source)
            std::copy(source, source + width, out.begin() + (s - from) * width);
    }
}
