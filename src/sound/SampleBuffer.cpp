// The decoding our in-memory buffers share, with SFML's way of saying it failed.
#include "sound/SampleBuffer.hpp"

#include <SFML/System/Err.hpp>

#include <ostream>

bool sound::decodeTrack(const void* data, std::size_t sizeInBytes, DecodedFlac& track)
{
    if (decodeFlac(data, sizeInBytes, track))
        return true;
    sf::err() << "Failed to load sound buffer from memory (not a whole 16-bit FLAC stream)" << std::endl;
    return false;
}
