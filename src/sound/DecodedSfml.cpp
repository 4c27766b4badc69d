// Decoding ahead with SFML's own reader: sf::SoundBuffer::loadFromMemory reads through it too, so the samples
// are the ones it would hold, and the reader is no audio resource (it opens no device).
#ifdef VIMBRA_SDL_SOUND
#error "DecodedSfml.cpp is for SFML's own sounds; the SDL player decodes ahead in sdl/Sound.cpp"
#endif

#include "sound/Decoded.hpp"

#include <SFML/Audio/InputSoundFile.hpp>

#include <cstdint>
#include <vector>

bool sound::decodeAhead(const void* data, std::size_t sizeInBytes, DecodedFlac& track)
{
    sf::InputSoundFile file;
    if (!file.openFromMemory(data, sizeInBytes))
        return false;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(file.getSampleCount()));
    if (samples.empty() || file.read(samples.data(), samples.size()) != samples.size())
        return false;
    track.samples.swap(samples);
    track.sampleRate = file.getSampleRate();
    track.channelCount = file.getChannelCount();
    return true;
}

bool sound::loadDecoded(SoundBuffer& buffer, DecodedFlac& track)
{
    const bool loaded =
        buffer.loadFromSamples(track.samples.data(), track.samples.size(), track.channelCount, track.sampleRate);
    track = DecodedFlac();
    return loaded;
}
