// The intro's sounds in a browser, played through the page's Web Audio context (Module.audioContext, made by
// the page on the visitor's click, the gesture a browser asks for before sound).
#if !defined(__EMSCRIPTEN__)
#error "sound/web/Sound.cpp is for the browser; the desktop plays through SFML or our SDL2 player"
#endif

#include "sound/FlacDecode.hpp"
#include "sound/Sound.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

// clang-format off
EM_JS(int, vimbraAudioOpen, (), {
    const context = Module['audioContext'];
    return context && context.state !== 'closed' ? 1 : 0;
});

EM_JS(double, vimbraAudioNow, (), {
    return Module['audioContext'].currentTime;
});

// Samples to a context buffer at the track's own rate: the context plays it at its rate, resampling if it must.
EM_JS(int, vimbraAudioBufferCreate, (const short* samples, int frames, int channels, int rate), {
    const context = Module['audioContext'];
    const audio = Module['vimbraAudio'] || (Module['vimbraAudio'] = {
        next: 1,
        buffers: new Map(),
        sources: new Map(),
        // When sounds start and stop: a little ahead of the context's clock, since its thread renders ahead of it
        // and a change it gets for a past moment lands on whatever block it is at; and one moment for all the
        // changes of one frame, so the jingle's stop and the soundtrack's start meet on the same sample.
        changeTime() {
            if (this.pending === undefined) {
                this.pending = Module['audioContext'].currentTime + 0.05;
                queueMicrotask(() => { this.pending = undefined; });
            }
            return this.pending;
        },
    });
    let buffer;
    try {
        buffer = context.createBuffer(channels, frames, rate);
    } catch (error) {
        console.error('vimbra-invitation: the audio context refused a track: ' + error);
        return 0;
    }
    const first = samples >> 1;
    for (let channel = 0; channel < channels; ++channel) {
        const out = buffer.getChannelData(channel);
        for (let i = 0, j = first + channel; i < frames; ++i, j += channels)
            out[i] = HEAP16[j] / 32768;
    }
    const handle = audio.next++;
    audio.buffers.set(handle, buffer);
    return handle;
});

EM_JS(void, vimbraAudioBufferRelease, (int handle), {
    Module['vimbraAudio'].buffers.delete(handle);
});

// Returns the context time of the track's first sample through startedAt.
EM_JS(int, vimbraAudioStart, (int buffer, double offset, double* startedAt), {
    const context = Module['audioContext'];
    const audio = Module['vimbraAudio'];
    const source = context.createBufferSource();
    source.buffer = audio.buffers.get(buffer);
    source.connect(context.destination);
    const when = audio.changeTime();
    source.start(when, offset);
    source.onended = () => source.disconnect();
    HEAPF64[startedAt >> 3] = when - offset;
    const handle = audio.next++;
    audio.sources.set(handle, source);
    return handle;
});

EM_JS(void, vimbraAudioStop, (int handle), {
    const audio = Module['vimbraAudio'];
    const source = audio.sources.get(handle);
    if (!source)
        return;
    audio.sources.delete(handle);
    try {
        source.stop(audio.changeTime());
    } catch (error) {
        // Already ended: nothing left to stop.
    }
});
// clang-format on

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

bool sound::deviceOpen()
{
    return vimbraAudioOpen() != 0;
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
        vimbraAudioBufferRelease(m_handle);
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
        vimbraAudioBufferCreate(track.samples.data(), static_cast<int>(frames), static_cast<int>(track.channelCount),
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
        vimbraAudioStop(m_source);
    m_source = 0;
}

void Sound::startAt(double offsetSeconds)
{
    silence();
    m_source = vimbraAudioStart(m_buffer->m_handle, offsetSeconds, &m_startedAt);
    m_status = Playing;
}

void Sound::noticeEnd() const
{
    if (m_status == Playing && vimbraAudioNow() - m_startedAt >= seconds(m_buffer->getDuration()))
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
    m_heldOffset = vimbraAudioNow() - m_startedAt;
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
    case Playing: return toTime(std::max(vimbraAudioNow() - m_startedAt, 0.0));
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
