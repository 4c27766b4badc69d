// Our player over SDL2's audio: one device for all sounds, open while any sound or buffer exists, whose callback
// mixes the playing sounds. Everything the callback reads is changed only under the device's lock.
#ifndef VIMBRA_SDL_SOUND
#error "sound/sdl/Sound.cpp is the SDL2 player: build it with VIMBRA_SDL_SOUND defined"
#endif

#include "sound/Sound.hpp"
#include "sound/Decoded.hpp"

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
constexpr int deviceRate = static_cast<int>(trackSampleRate);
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
    void mixSound(Sound& sound, std::size_t frames);
    static void SDLCALL callback(void* userdata, Uint8* stream, int bytes);

    std::mutex usersMutex; // the count of users and the opening and closing they cause
    int users = 0;
    SDL_AudioDeviceID id = 0;
    // The callback's own: every sound that exists, and the sums of one chunk before clamping.
    std::vector<Sound*> sounds;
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
    // SDL's disk driver paces itself by this buffer's length; its SDL_DISKAUDIODELAY is no use on Windows,
    // where SDL 2.26 reads it into the buffer that holds SDL_DISKAUDIOFILE.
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
        for (Sound* sound : sounds)
            if (sound->m_status == Sound::Playing)
                mixSound(*sound, count);
        for (std::size_t i = 0; i < count * deviceChannels; ++i)
            out[i] = static_cast<std::int16_t>(std::clamp(sums[i], -32768, 32767));
        out += count * deviceChannels;
        frames -= count;
    }
}

void Device::mixSound(Sound& sound, std::size_t frames)
{
    const SoundBuffer& buffer = *sound.m_buffer;
    const std::uint64_t total = buffer.frameCount();
    const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(frames, total - sound.m_frame));
    const unsigned int channels = buffer.getChannelCount();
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
        sound.m_status = Sound::Stopped;
        sound.m_frame = 0;
        sound.m_startFrame = 0;
    }
}

bool deviceOpen()
{
    return device().isOpen();
}

SoundBuffer::SoundBuffer()
{
    device().acquire();
}

SoundBuffer::~SoundBuffer()
{
    resetSounds();
    device().release();
}

bool SoundBuffer::loadFromMemory(const void* data, std::size_t sizeInBytes)
{
    DecodedFlac track;
    return decodeTrack(data, sizeInBytes, track) && loadDecoded(*this, track);
}

bool decodeAhead(const void* data, std::size_t sizeInBytes, DecodedFlac& track)
{
    return decodeTrack(data, sizeInBytes, track);
}

bool loadDecoded(SoundBuffer& buffer, DecodedFlac& track)
{
    // The device plays at one rate and resamples nothing of ours.
    if (track.sampleRate != deviceRate || track.channelCount < 1 || track.channelCount > 2)
    {
        sf::err() << "Failed to load sound buffer from memory (" << track.channelCount << " channels at "
                  << track.sampleRate << " Hz; the player takes mono or stereo at " << deviceRate << " Hz)"
                  << std::endl;
        return false;
    }
    buffer.stopSounds();
    DeviceLock lock;
    buffer.adopt(track);
    track = DecodedFlac();
    return true;
}

Sound::Sound()
{
    device().acquire();
    DeviceLock lock;
    device().sounds.push_back(this);
}

Sound::~Sound()
{
    {
        DeviceLock lock;
        std::vector<Sound*>& sounds = device().sounds;
        sounds.erase(std::remove(sounds.begin(), sounds.end(), this), sounds.end());
    }
    device().release();
}

void Sound::setBuffer(const SoundBuffer& buffer)
{
    stop();
    DeviceLock lock;
    bindTo(&buffer);
}

void Sound::resetBuffer()
{
    stop();
    DeviceLock lock;
    bindTo(nullptr);
}

void Sound::play()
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

void Sound::pause()
{
    DeviceLock lock;
    if (m_status == Playing)
        m_status = Paused;
}

void Sound::stop()
{
    DeviceLock lock;
    m_status = Stopped;
    m_frame = 0;
    m_startFrame = 0;
}

Sound::Status Sound::getStatus() const
{
    DeviceLock lock;
    return m_status;
}

gfx::Time Sound::getPlayingOffset() const
{
    DeviceLock lock;
    if (m_status == Stopped || m_buffer == nullptr)
        return gfx::Time::Zero;
    return gfx::seconds(static_cast<float>(static_cast<double>(m_frame) / m_buffer->getSampleRate()));
}

void Sound::setPlayingOffset(gfx::Time timeOffset)
{
    DeviceLock lock;
    if (device().id == 0 || m_buffer == nullptr || timeOffset < gfx::Time::Zero)
        return;
    const auto frame =
        static_cast<std::uint64_t>(static_cast<double>(timeOffset.asSeconds()) * m_buffer->getSampleRate());
    if (m_status == Stopped)
        m_startFrame = frame;
    else if (frame < m_buffer->frameCount())
        m_frame = frame;
}

} // namespace sound
