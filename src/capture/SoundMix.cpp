// Sample-exact sound for a capture: the jingle until the hand-over, then the soundtrack, then silence.
#include "capture/SoundMix.hpp"

#include "capture/Options.hpp"

#include <SFML/Audio/InputSoundFile.hpp>

#include <algorithm>

namespace
{
bool decodeTrack(const media::Blob& blob, capture::Track& track)
{
    sf::InputSoundFile file;
    if (!file.openFromMemory(blob.data, blob.size))
        return false;
    track.channels = file.getChannelCount();
    track.rate = file.getSampleRate();
    track.samples.resize(static_cast<std::size_t>(file.getSampleCount()));
    return file.read(track.samples.data(), track.samples.size()) == track.samples.size();
}
} // namespace

bool capture::SoundMix::load(const media::Blob& jingle, const media::Blob& soundtrack, std::string& error)
{
    if (!decodeTrack(jingle, m_jingle) || !decodeTrack(soundtrack, m_music))
    {
        error = "cannot decode the embedded media";
        return false;
    }
    for (const Track* track : {&m_jingle, &m_music})
        if (track->rate != sampleRate || track->channels != channels)
        {
            error = "the embedded tracks are not 44100 Hz stereo";
            return false;
        }
    return true;
}

void capture::SoundMix::mix(const CaptureTimeline& timeline, std::int64_t from, std::int64_t to,
                            std::vector<sf::Int16>& out) const
{
    const std::int64_t width = channels;
    out.assign(static_cast<std::size_t>((to - from) * width), 0);
    for (std::int64_t s = from; s < to; ++s)
    {
        const sf::Int16* source = nullptr;
        const std::int64_t j = timeline.jingleSampleAt(s);
        const std::int64_t m = timeline.musicSampleAt(s);
        if (j >= 0 && j < m_jingle.frames())
            source = m_jingle.samples.data() + j * width;
        else if (m >= 0)
            source = m_music.samples.data() + m * width;
        if (source)
            std::copy(source, source + width, out.begin() + (s - from) * width);
    }
}
