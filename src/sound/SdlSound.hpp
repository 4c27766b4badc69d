// Our player of the intro's sounds over SDL2's audio, with the FLAC decoded by libFLAC: where SFML's audio
// cannot be built. Same operations and meaning as sf::SoundBuffer and sf::Sound, as far as the intro uses them.
#pragma once

#include "gfx/System.hpp"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace sound
{

class SdlSound;
struct Device;

// A whole track decoded into memory: interleaved signed 16-bit samples, played by any number of sounds.
class SdlSoundBuffer
{
  public:
    SdlSoundBuffer();
    ~SdlSoundBuffer();
    SdlSoundBuffer(const SdlSoundBuffer&) = delete;
    SdlSoundBuffer& operator=(const SdlSoundBuffer&) = delete;

    // Decodes a whole FLAC stream of 16-bit samples, mono or stereo, at the device's rate. Anything else, or a
    // broken stream, returns false and leaves the buffer as it was.
    bool loadFromMemory(const void* data, std::size_t sizeInBytes);

    const std::int16_t* getSamples() const;
    std::uint64_t getSampleCount() const;
    unsigned int getSampleRate() const;
    unsigned int getChannelCount() const;
    gfx::Time getDuration() const;

  private:
    friend class SdlSound;
    friend struct Device;

    std::uint64_t frameCount() const;

    std::vector<std::int16_t> m_samples;
    unsigned int m_sampleRate = 0;
    unsigned int m_channelCount = 0;
    gfx::Time m_duration;
    mutable std::set<SdlSound*> m_sounds; // bound to this buffer; they stop when it changes or goes
};

// One playing of a buffer. Without an audio device it does nothing: status Stopped, offset 0, as SFML.
class SdlSound
{
  public:
    enum Status
    {
        Stopped,
        Paused,
        Playing
    };

    SdlSound();
    ~SdlSound();
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    void setBuffer(const SdlSoundBuffer& buffer);
    const SdlSoundBuffer* getBuffer() const;

    // From the start, from where it was paused, or from an offset set while stopped; a playing sound restarts.
    void play();
    void pause();
    void stop();
    Status getStatus() const;

    // The frames the device has taken, so it moves in steps of one device buffer; 0 once stopped or played out.
    gfx::Time getPlayingOffset() const;
    // Moves a playing or paused sound; a stopped one starts there at its next play. Offsets past the end are
    // refused, as OpenAL does.
    void setPlayingOffset(gfx::Time timeOffset);

  private:
    friend class SdlSoundBuffer;
    friend struct Device;

    // The buffer goes or changes: stopped and unbound.
    void resetBuffer();

    const SdlSoundBuffer* m_buffer = nullptr;
    // Shared with the device's callback: read and written only under the device's lock.
    Status m_status = Stopped;
    std::uint64_t m_frame = 0;      // the next frame the device takes
    std::uint64_t m_startFrame = 0; // where a stopped sound's next play begins
};

} // namespace sound
