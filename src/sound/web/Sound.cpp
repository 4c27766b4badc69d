// The intro's sounds in a browser, played through the page's Web Audio context (made by the page on the
// visitor's click, the gesture a browser asks for before sound).
#if !defined(__EMSCRIPTEN__)
#error "sound/web/Sound.cpp is for the browser; the desktop plays through SFML or our SDL2 player"
#endif

#include "sound/FlacDecode.hpp"
#include "sound/Sound.hpp"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

// From the page's contract (web/contract.js).
extern "C"
{
int vimbra_audio_state();
double vimbra_audio_now();
int vimbra_audio_buffer_create(const short* samples, int frames, int channels, int rate);
void vimbra_audio_buffer_release(int handle);
int vimbra_audio_start(int buffer, double offset, double* startedAt);
void vimbra_audio_stop(int handle);
void vimbra_audio_resume();
}

namespace
{
double seconds(gfx::Time time)
{
    return static_cast<double>(time.asMicroseconds()) / 1e6;
}

gfx::Time toTime(double seconds)
{
    return gfx::microseconds(static_cast<std::int64_t>(seconds * 1e6));
}

// A stream decoded ahead, known by its size and its first bytes: the header, which holds the MD5 of the samples.
struct DecodedAhead
{
    std::size_t size;
    std::vector<unsigned char> head;
    sound::DecodedFlac track;
};

constexpr std::size_t headBytes = 64;

std::vector<DecodedAhead>& decodedAhead()
{
    static std::vector<DecodedAhead> decoded;
    return decoded;
}

const sound::DecodedFlac* findDecoded(const void* data, std::size_t size)
{
    if (data == nullptr)
        return nullptr;
    const std::size_t head = std::min(size, headBytes);
    for (const DecodedAhead& decoded : decodedAhead())
        if (decoded.size == size && std::memcmp(decoded.head.data(), data, head) == 0)
            return &decoded.track;
    return nullptr;
}
} // namespace

void sound::decodeAhead(const void* data, std::size_t sizeInBytes)
{
    if (data == nullptr || findDecoded(data, sizeInBytes) != nullptr)
        return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    DecodedAhead decoded{sizeInBytes, std::vector<unsigned char>(bytes, bytes + std::min(sizeInBytes, headBytes)), {}};
    if (decodeFlac(data, sizeInBytes, decoded.track))
        decodedAhead().push_back(std::move(decoded));
}

sound::ContextState sound::contextState()
{
    return static_cast<ContextState>(vimbra_audio_state());
}

void sound::resumeContext()
{
    vimbra_audio_resume();
}

bool sound::deviceOpen()
{
    return contextState() != ContextState::Closed;
}

namespace sound
{

SoundBuffer::~SoundBuffer()
{
    release();
}

void SoundBuffer::release()
{
    resetSounds();
    if (m_handle != 0)
        vimbra_audio_buffer_release(m_handle);
    m_handle = 0;
}

bool SoundBuffer::loadFromMemory(const void* data, std::size_t sizeInBytes)
{
    if (!deviceOpen())
        return false;
    // Kept once decoded: the visitor's next show starts without decoding again.
    decodeAhead(data, sizeInBytes);
    const DecodedFlac* decoded = findDecoded(data, sizeInBytes);
    if (decoded == nullptr || decoded->channelCount == 0)
        return false;
    const DecodedFlac& track = *decoded;
    const std::uint64_t frames = track.samples.size() / track.channelCount;
    const int handle =
        vimbra_audio_buffer_create(track.samples.data(), static_cast<int>(frames), static_cast<int>(track.channelCount),
                                static_cast<int>(track.sampleRate));
    if (handle == 0)
        return false;
    release();
    m_handle = handle;
    setShape(track.samples.size(), track.sampleRate, track.channelCount);
    return true;
}

Sound::~Sound()
{
    silence();
}

void Sound::setBuffer(const SoundBuffer& buffer)
{
    stop();
    bindTo(&buffer);
}

void Sound::resetBuffer()
{
    stop();
    bindTo(nullptr);
}

void Sound::silence()
{
    if (m_source != 0)
        vimbra_audio_stop(m_source);
    m_source = 0;
}

void Sound::startAt(double offsetSeconds)
{
    silence();
    m_source = vimbra_audio_start(m_buffer->m_handle, offsetSeconds, &m_startedAt);
    m_status = Playing;
}

void Sound::noticeEnd() const
{
    if (m_status == Playing && vimbra_audio_now() - m_startedAt >= seconds(m_buffer->getDuration()))
        m_status = Stopped;
}

void Sound::play()
{
    if (m_buffer == nullptr || m_buffer->m_handle == 0 || !deviceOpen())
        return;
    noticeEnd();
    const double from = m_status == Playing ? 0.0 : m_heldOffset;
    m_heldOffset = 0.0;
    startAt(from);
}

void Sound::pause()
{
    noticeEnd();
    if (m_status != Playing)
        return;
    m_heldOffset = vimbra_audio_now() - m_startedAt;
    silence();
    m_status = Paused;
}

void Sound::stop()
{
    silence();
    m_status = Stopped;
    m_heldOffset = 0.0;
}

Sound::Status Sound::getStatus() const
{
    noticeEnd();
    return m_status;
}

gfx::Time Sound::getPlayingOffset() const
{
    noticeEnd();
    switch (m_status)
    {
    // A track starts a moment after play(): until then it stands at its first sample.
    case Playing: return toTime(std::max(vimbra_audio_now() - m_startedAt, 0.0));
    case Paused: return toTime(m_heldOffset);
    default: return gfx::Time::Zero;
    }
}

void Sound::setPlayingOffset(gfx::Time timeOffset)
{
    if (m_buffer == nullptr || timeOffset > m_buffer->getDuration() || timeOffset < gfx::Time::Zero)
        return;
    noticeEnd();
    if (m_status == Playing)
        startAt(seconds(timeOffset));
    else
        m_heldOffset = seconds(timeOffset);
}

} // namespace sound
