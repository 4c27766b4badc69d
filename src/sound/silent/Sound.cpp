// Silent sounds over tracks decoded by libFLAC: the decoding is real, the playing is nowhere.
#ifndef VIMBRA_SILENT_SOUND
#error "sound/silent/Sound.cpp is the silent backend: build it with VIMBRA_SILENT_SOUND defined"
#endif

#include "sound/Sound.hpp"

namespace sound
{

bool deviceOpen()
{
    return false;
}

SoundBuffer::~SoundBuffer()
{
    resetSounds();
}

bool SoundBuffer::loadFromMemory(const void* data, std::size_t sizeInBytes)
{
    DecodedFlac track;
    if (!decodeTrack(data, sizeInBytes, track))
        return false;
    adopt(track);
    return true;
}

} // namespace sound
