// A track decoded before any sound exists. Decoding needs no audio device, and the device opens with the first
// sound or buffer: the intro decodes while its prompt waits and opens the device only for a show.
#pragma once

#include "sound/FlacDecode.hpp"
#include "sound/Sound.hpp"

#include <cstddef>

namespace sound
{

// Decodes a whole track as SoundBuffer::loadFromMemory does, saying why on the library's error stream when it
// cannot. Opens no device.
bool decodeAhead(const void* data, std::size_t sizeInBytes, DecodedFlac& track);

// The buffer takes a track decoded ahead, as loadFromMemory would have taken the bytes; the track is spent.
bool loadDecoded(SoundBuffer& buffer, DecodedFlac& track);

} // namespace sound
