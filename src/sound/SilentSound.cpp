// Silent sounds over tracks decoded by libFLAC: the decoding is real, the playing is nowhere.
#ifndef VIMBRA_SILENT_SOUND
#error "SilentSound.cpp is the silent backend: build it with VIMBRA_SILENT_SOUND defined"
#endif

#include "sound/SilentSound.hpp"

#include "sound/FlacDecode.hpp"
#include "sound/Sound.hpp"

#include <SFML/System/Err.hpp>

#include <ostream>

namespace sound
{

// Keeps decoded tracks in memory and tracks which sounds are bound to them, with no output behind
// either. Loading decodes into a local track and moves it into the buffer once that has succeeded.
// A buffer and its sounds point at each other, through m_sounds and m_buffer, and setBuffer and
// both destructors keep the two sides in step, so either may be destroyed first.
bool deviceOpen()
{
    return false;
}

SilentSoundBuffer::~SilentSoundBuffer()
{
    for (SilentSound* sound : m_sounds)
        sound->m_buffer = nullptr;
}

bool SilentSoundBuffer::loadFromMemory(const void* data, std::size_t sizeInBytes)
{
    DecodedFlac track;
    if (!decodeFlac(data, sizeInBytes, track))
    {
        sf::err() << "Failed to load sound buffer from memory (not a whole 16-bit FLAC stream)" << std::endl;
        return false;
    }
    // Swapping hands over the decoded samples without copying them; the old ones go with the local
    // track.
    m_samples.swap(track.samples);
    m_sampleRate = track.sampleRate;
    m_channelCount = track.channelCount;
    // SFML's own arithmetic, so a length read from the buffer is the same as the intro's.
    m_duration = gfx::seconds(static_cast<float>(m_samples.size()) / m_sampleRate / m_channelCount);
    return true;
}

const std::int16_t* SilentSoundBuffer::getSamples() const
{
    return m_samples.empty() ? nullptr : m_samples.data();
}

std::uint64_t SilentSoundBuffer::getSampleCount() const
{
    return m_samples.size();
}

unsigned int SilentSoundBuffer::getSampleRate() const
{
    return m_sampleRate;
}

unsigned int SilentSoundBuffer::getChannelCount() const
{
    return m_channelCount;
}

gfx::Time SilentSoundBuffer::getDuration() const
{
    return m_duration;
}

SilentSound::~SilentSound()
{
    if (m_buffer != nullptr)
        m_buffer->m_sounds.erase(this);
}

void SilentSound::setBuffer(const SilentSoundBuffer& buffer)
{
    // Without leaving the old set, the old buffer's destructor would later clear a binding to the
    // new one.
    if (m_buffer != nullptr)
        m_buffer->m_sounds.erase(this);
    m_buffer = &buffer;
    buffer.m_sounds.insert(this);
}

const SilentSoundBuffer* SilentSound::getBuffer() const
{
    return m_buffer;
}

} // namespace sound
