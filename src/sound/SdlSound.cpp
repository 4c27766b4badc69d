// Our player over SDL2's audio: one device for all sounds, open while any sound or buffer exists, whose callback
// mixes the playing sounds. Everything the callback reads is changed only under the device's lock.
#ifndef VIMBRA_SDL_SOUND
#error "SdlSound.cpp is the SDL2 player: build it with VIMBRA_SDL_SOUND defined"
#endif

#include "sound/SdlSound.hpp"

#include "sound/FlacDecode.hpp"
#include "sound/Sound.hpp"

#include <SFML/System/Err.hpp>

#define SDL_MAIN_HANDLED // the program has its own entry point
#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <ostream>

namespace sound
{
namespace
{
constexpr int deviceRate = 44100;
constexpr int deviceChannels = 2;
// Frames per callback, so also the step in which playing offsets move (OpenAL's period is about the same).
constexpr Uint16 deviceFrames = 1024;
} // namespace

struct Device
{
    void acquire();
    void release();
    bool isOpen();
    void mix(std::int16_t* out, std::size_t frames);
    void mixSound(SdlSound& sound, std::size_t frames);
    static void SDLCALL callback(void* userdata, Uint8* stream, int bytes);

    std::mutex usersMutex; // the count of users and the opening and closing they cause
    int users = 0;
    SDL_AudioDeviceID id = 0;
    // The callback's own: every sound that exists, and the sums of one chunk before clamping.
    std::vector<SdlSound*> sounds;
    std::vector<std::int32_t> sums;

  private:
    void open();
    void close();
};

namespace
{
// Never destroyed: a sound that outlives static destruction still finds its device.
Device& device()
{
    static Device* const shared = new Device;
    return *shared;
}

// Holds off the callback; without a device there is no callback to hold off.
class DeviceLock
{
  public:
    DeviceLock() : m_id(device().id)
    {
        if (m_id != 0)
            SDL_LockAudioDevice(m_id);
    }
    ~DeviceLock()
    {
        if (m_id != 0)
            SDL_UnlockAudioDevice(m_id);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

  private:
    SDL_AudioDeviceID m_id;
};
} // namespace

void Device::acquire()
{
    std::lock_guard<std::mutex> guard(usersMutex);
    if (users++ == 0)
        open();
}

void Device::release()
{
    std::lock_guard<std::mutex> guard(usersMutex);
    if (--users == 0)
        close();
}

bool Device::isOpen()
{
    std::lock_guard<std::mutex> guard(usersMutex);
    return id != 0;
}

void Device::open()
{
    SDL_SetMainReady();
    // The subsystem lives as long as the device, so the next device reads SDL_AUDIODRIVER afresh.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        sf::err() << "Failed to open the audio device: " << SDL_GetError() << std::endl;
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = deviceRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = deviceChannels;
    wanted.samples = deviceFrames;
    wanted.callback = callback;
    wanted.userdata = this;
    // No changes allowed: SDL converts to whatever the hardware wants, so the callback always sees this format.
    // (Under Wine without a sound card only the disk driver opens; it paces itself by this buffer's length,
    // since SDL_DISKAUDIODELAY cannot be relied on there: SDL 2.26 on Windows reads it into the buffer that
    // already holds SDL_DISKAUDIOFILE, and the recording then goes to a file named after the delay.)
    SDL_AudioSpec obtained{};
    id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id == 0)
    {
        sf::err() << "Failed to open the audio device: " << SDL_GetError() << std::endl;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    sums.assign(static_cast<std::size_t>(obtained.samples) * deviceChannels, 0);
    // Always running: the callback writes silence while nothing plays.
    SDL_PauseAudioDevice(id, 0);
}

void Device::close()
{
    if (id == 0)
        return;
    SDL_CloseAudioDevice(id);
    id = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SDLCALL Device::callback(void* userdata, Uint8* stream, int bytes)
{
    static_cast<Device*>(userdata)->mix(reinterpret_cast<std::int16_t*>(stream),
                                        static_cast<std::size_t>(bytes) / (sizeof(std::int16_t) * deviceChannels));
}

void Device::mix(std::int16_t* out, std::size_t frames)
{
    const std::size_t chunk = sums.size() / deviceChannels;
    if (chunk == 0)
    {
        std::fill(out, out + frames * deviceChannels, std::int16_t{0});
        return;
    }
    while (frames > 0)
    {
        const std::size_t count = std::min(frames, chunk);
        std::fill(sums.begin(), sums.begin() + count * deviceChannels, 0);
        for (SdlSound* sound : sounds)
            if (sound->m_status == SdlSound::Playing)
                mixSound(*sound, count);
        for (std::size_t i = 0; i < count * deviceChannels; ++i)
            out[i] = static_cast<std::int16_t>(std::clamp(sums[i], -32768, 32767));
        out += count * deviceChannels;
        frames -= count;
    }
}

void Device::mixSound(SdlSound& sound, std::size_t frames)
{
    const SdlSoundBuffer& buffer = *sound.m_buffer;
    const std::uint64_t total = buffer.frameCount();
    const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(frames, total - sound.m_frame));
    const unsigned int channels = buffer.m_channelCount;
    const std::int16_t* in = buffer.m_samples.data() + sound.m_frame * channels;
    // A mono track feeds both sides.
    const unsigned int right = channels - 1;
    for (std::size_t i = 0; i < taken; ++i)
    {
        sums[2 * i] += in[i * channels];
        sums[2 * i + 1] += in[i * channels + right];
    }
    sound.m_frame += taken;
    // Played out: stopped and rewound, as OpenAL reports a source that has reached its end.
    if (sound.m_frame >= total)
    {
        sound.m_status = SdlSound::Stopped;
        sound.m_frame = 0;
        sound.m_startFrame = 0;
    }
}

bool deviceOpen()
{
    return device().isOpen();
}

SdlSoundBuffer::SdlSoundBuffer()
{
    device().acquire();
}

SdlSoundBuffer::~SdlSoundBuffer()
{
    const std::set<SdlSound*> bound = m_sounds;
    for (SdlSound* sound : bound)
        sound->resetBuffer();
    device().release();
}

bool SdlSoundBuffer::loadFromMemory(const void* data, std::size_t sizeInBytes)
{
    DecodedFlac track;
    if (!decodeFlac(data, sizeInBytes, track))
    {
        sf::err() << "Failed to load sound buffer from memory (not a whole 16-bit FLAC stream)" << std::endl;
        return false;
    }
    // The device plays at one rate and resamples nothing of ours.
    if (track.sampleRate != deviceRate || track.channelCount < 1 || track.channelCount > 2)
    {
        sf::err() << "Failed to load sound buffer from memory (" << track.channelCount << " channels at "
                  << track.sampleRate << " Hz; the player takes mono or stereo at " << deviceRate << " Hz)"
                  << std::endl;
        return false;
    }
    // Sounds of the old samples stop and stay bound to the new ones, as with SFML.
    for (SdlSound* sound : m_sounds)
        sound->stop();
    {
        DeviceLock lock;
        m_samples.swap(track.samples);
        m_sampleRate = track.sampleRate;
        m_channelCount = track.channelCount;
    }
    // SFML's own arithmetic, so the length the timeline falls back on is the same on every platform.
    m_duration = gfx::seconds(static_cast<float>(m_samples.size()) / m_sampleRate / m_channelCount);
    return true;
}

const std::int16_t* SdlSoundBuffer::getSamples() const
{
    return m_samples.empty() ? nullptr : m_samples.data();
}

std::uint64_t SdlSoundBuffer::getSampleCount() const
{
    return m_samples.size();
}

unsigned int SdlSoundBuffer::getSampleRate() const
{
    return m_sampleRate;
}

unsigned int SdlSoundBuffer::getChannelCount() const
{
    return m_channelCount;
}

gfx::Time SdlSoundBuffer::getDuration() const
{
    return m_duration;
}

std::uint64_t SdlSoundBuffer::frameCount() const
{
    return m_channelCount == 0 ? 0 : m_samples.size() / m_channelCount;
}

SdlSound::SdlSound()
{
    device().acquire();
    DeviceLock lock;
    device().sounds.push_back(this);
}

SdlSound::~SdlSound()
{
    {
        DeviceLock lock;
        std::vector<SdlSound*>& sounds = device().sounds;
        sounds.erase(std::remove(sounds.begin(), sounds.end(), this), sounds.end());
    }
    if (m_buffer != nullptr)
        m_buffer->m_sounds.erase(this);
    device().release();
}

void SdlSound::setBuffer(const SdlSoundBuffer& buffer)
{
    if (m_buffer != nullptr)
        m_buffer->m_sounds.erase(this);
    stop();
    {
        DeviceLock lock;
        m_buffer = &buffer;
    }
    buffer.m_sounds.insert(this);
}

const SdlSoundBuffer* SdlSound::getBuffer() const
{
    return m_buffer;
}

void SdlSound::resetBuffer()
{
    stop();
    if (m_buffer != nullptr)
        m_buffer->m_sounds.erase(this);
    DeviceLock lock;
    m_buffer = nullptr;
}

void SdlSound::play()
{
    DeviceLock lock;
    if (device().id == 0 || m_buffer == nullptr || m_buffer->frameCount() == 0)
        return;
    switch (m_status)
    {
    case Playing: m_frame = 0; break; // OpenAL restarts a source that is playing
    case Paused: break;
    case Stopped:
        m_frame = m_startFrame < m_buffer->frameCount() ? m_startFrame : 0;
        m_startFrame = 0;
        break;
    }
    m_status = Playing;
}

void SdlSound::pause()
{
    DeviceLock lock;
    if (m_status == Playing)
        m_status = Paused;
}

void SdlSound::stop()
{
    DeviceLock lock;
    m_status = Stopped;
    m_frame = 0;
    m_startFrame = 0;
}

SdlSound::Status SdlSound::getStatus() const
{
    DeviceLock lock;
    return m_status;
}

gfx::Time SdlSound::getPlayingOffset() const
{
    DeviceLock lock;
    if (m_status == Stopped || m_buffer == nullptr)
        return gfx::Time::Zero;
    return gfx::seconds(static_cast<float>(static_cast<double>(m_frame) / m_buffer->m_sampleRate));
}

void SdlSound::setPlayingOffset(gfx::Time timeOffset)
{
    DeviceLock lock;
    if (device().id == 0 || m_buffer == nullptr || timeOffset < gfx::Time::Zero)
        return;
    const auto frame = static_cast<std::uint64_t>(static_cast<double>(timeOffset.asSeconds()) * m_buffer->m_sampleRate);
    if (m_status == Stopped)
        m_startFrame = frame;
    else if (frame < m_buffer->frameCount())
        m_frame = frame;
}

} // namespace sound
