// The intro's sounds in a browser, played through the page's Web Audio context (Module.audioContext, made by
// the page on the visitor's click, the gesture a browser asks for before sound).
#if !defined(__EMSCRIPTEN__)
#error "WebSound.cpp is for the browser; the desktop plays through SFML or our SDL2 player"
#endif

#include "sound/FlacDecode.hpp"
#include "sound/Sound.hpp"

#include <emscripten.h>

#include <utility>

// clang-format off
EM_JS(int, vimbraAudioOpen, (), {
    const context = Module['audioContext'];
    return context && context.state !== 'closed' ? 1 : 0;
});

// The context's clock in seconds. It reads the context unguarded, so there must be one.
EM_JS(double, vimbraAudioNow, (), {
    return Module['audioContext'].currentTime;
});

// Samples to a context buffer at the track's own rate: the context plays it at its rate, resampling if it must.
EM_JS(int, vimbraAudioBufferCreate, (const short* samples, int frames, int channels, int rate), {
    const context = Module['audioContext'];
    const audio = Module['vimbraAudio'] || (Module['vimbraAudio'] = {next: 1, buffers: new Map(), sources: new Map()});
    let buffer;
    try {
        // The context throws on a shape it does not support, such as no frames or a rate out of
        // its range. That becomes handle 0, which no track gets because handles count from 1.
        buffer = context.createBuffer(channels, frames, rate);
    } catch (error) {
        console.error('vimbra-invitation: the audio context refused a track: ' + error);
        return 0;
    }
    const first = samples >> 1;
    for (let channel = 0; channel < channels; ++channel) {
        // Splits the interleaved samples by channel: in stereo, channel 1 starts one sample in and
        // steps by two, reading samples 1, 3, 5. Dividing by 32768 brings them into Web Audio's
        // range, so 16384 becomes 0.5 and -32768 becomes -1.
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

// Starts at the context's current time, which the returned start stands on, so a stop and a start made in one
// frame meet on the same sample.
EM_JS(int, vimbraAudioStart, (int buffer, double offset, double* startedAt), {
    const context = Module['audioContext'];
    const audio = Module['vimbraAudio'];
    const source = context.createBufferSource();
    source.buffer = audio.buffers.get(buffer);
    source.connect(context.destination);
    const now = context.currentTime;
    source.start(now, offset);
    HEAPF64[startedAt >> 3] = now - offset;
    const handle = audio.next++;
    audio.sources.set(handle, source);
    return handle;
});

// An unknown handle or one already stopped is ignored, as the map no longer holds it.
EM_JS(void, vimbraAudioStop, (int handle), {
    const audio = Module['vimbraAudio'];
    const source = audio.sources.get(handle);
    if (!source)
        return;
    audio.sources.delete(handle);
    try {
        source.stop(Module['audioContext'].currentTime);
    } catch (error) {
        // Already ended: nothing left to stop.
    }
    source.disconnect();
});
// clang-format on

namespace
{
double seconds(gfx::Time time)
{
    return static_cast<double>(time.asMicroseconds()) / 1e6;
}

// The cast drops any fraction of a microsecond.
gfx::Time toTime(double seconds)
{
    return gfx::microseconds(static_cast<std::int64_t>(seconds * 1e6));
}
} // namespace

bool sound::deviceOpen()
{
    return vimbraAudioOpen() != 0;
}

namespace sound
{

WebSoundBuffer::~WebSoundBuffer()
{
    release();
}

void WebSoundBuffer::release()
{
    // Copied first: a sound leaves the set as it resets.
    const std::set<WebSound*> bound = std::exchange(m_sounds, {});
    // The member set is already empty here, so each sound need only stop and clear its own
    // pointer.
    for (WebSound* sound : bound)
        sound->resetBuffer();
    if (m_handle != 0)
        vimbraAudioBufferRelease(m_handle);
    m_handle = 0;
}

bool WebSoundBuffer::loadFromMemory(const void* data, std::size_t sizeInBytes)
{
    DecodedFlac track;
    // The context is checked first, so nothing is decoded without one. The channel count is
    // checked because the next line divides by it.
    if (!deviceOpen() || !decodeFlac(data, sizeInBytes, track) || track.channelCount == 0)
        return false;
    const std::uint64_t frames = track.samples.size() / track.channelCount;
    const int handle =
        vimbraAudioBufferCreate(track.samples.data(), static_cast<int>(frames), static_cast<int>(track.channelCount),
                                static_cast<int>(track.sampleRate));
    if (handle == 0)
        return false;
    // Done only once the new buffer exists, so a failed load leaves the old track and its sounds
    // untouched. A successful one unbinds those sounds, and they need setBuffer again before they
    // can play.
    release();
    m_handle = handle;
    m_sampleRate = track.sampleRate;
    m_channelCount = track.channelCount;
    m_frames = frames;
    // Multiplied before dividing to keep the fraction of a second: 66150 frames at 44100 Hz give
    // 1500000 microseconds.
    m_duration = gfx::microseconds(static_cast<std::int64_t>(frames * 1000000 / track.sampleRate));
    return true;
}

unsigned int WebSoundBuffer::getSampleRate() const
{
    return m_sampleRate;
}

unsigned int WebSoundBuffer::getChannelCount() const
{
    return m_channelCount;
}

// Counts samples over all channels, not frames: 44100 stereo frames are 88200 samples.
std::uint64_t WebSoundBuffer::getSampleCount() const
{
    return m_frames * m_channelCount;
}

gfx::Time WebSoundBuffer::getDuration() const
{
    return m_duration;
}

WebSound::~WebSound()
{
    silence();
    if (m_buffer != nullptr)
        m_buffer->m_sounds.erase(this);
}

void WebSound::setBuffer(const WebSoundBuffer& buffer)
{
    // Stopping first also drops an offset held for the old track.
    stop();
    if (m_buffer != nullptr)
        m_buffer->m_sounds.erase(this);
    m_buffer = &buffer;
    m_buffer->m_sounds.insert(this);
}

const WebSoundBuffer* WebSound::getBuffer() const
{
    return m_buffer;
}

void WebSound::resetBuffer()
{
    stop();
    m_buffer = nullptr;
}

// Ends the source but leaves the status and held offset alone; the callers set those themselves.
// Calling it again does nothing.
void WebSound::silence()
{
    if (m_source != 0)
        vimbraAudioStop(m_source);
    m_source = 0;
}

// A Web Audio source can be started only once, so each play, resume or seek makes a new one. The
// caller must have checked that a loaded buffer is bound.
void WebSound::startAt(double offsetSeconds)
{
    silence();
    // m_startedAt is when the track's first sample would have played: starting at clock time 10
    // from offset 3 stores 7, so at time 12 the offset reads 5.
    m_source = vimbraAudioStart(m_buffer->m_handle, offsetSeconds, &m_startedAt);
    m_status = Playing;
}

// Nothing reports the end of a track, so it is worked out from the clock whenever the state
// matters. A 180-second track with m_startedAt at 7 becomes Stopped once the clock reaches 187.
void WebSound::noticeEnd() const
{
    if (m_status == Playing && vimbraAudioNow() - m_startedAt >= seconds(m_buffer->m_duration))
        m_status = Stopped;
}

void WebSound::play()
{
    if (m_buffer == nullptr || m_buffer->m_handle == 0 || !deviceOpen())
        return;
    noticeEnd();
    // A playing sound restarts; a paused or stopped one begins at its held offset. Clearing that
    // offset afterwards makes a play after the track's end begin at zero.
    const double from = m_status == Playing ? 0.0 : m_heldOffset;
    m_heldOffset = 0.0;
    startAt(from);
}

void WebSound::pause()
{
    noticeEnd();
    if (m_status != Playing)
        return;
    // The source is thrown away on pause, so the position has to be kept here for the next play.
    m_heldOffset = vimbraAudioNow() - m_startedAt;
    silence();
    m_status = Paused;
}

void WebSound::stop()
{
    silence();
    m_status = Stopped;
    m_heldOffset = 0.0;
}

WebSound::Status WebSound::getStatus() const
{
    noticeEnd();
    return m_status;
}

gfx::Time WebSound::getPlayingOffset() const
{
    noticeEnd();
    switch (m_status)
    {
    case Playing: return toTime(vimbraAudioNow() - m_startedAt);
    case Paused: return toTime(m_heldOffset);
    default: return gfx::Time::Zero;
    }
}

void WebSound::setPlayingOffset(gfx::Time timeOffset)
{
    // An offset equal to the duration is accepted; only those beyond it are refused.
    if (m_buffer == nullptr || timeOffset > m_buffer->m_duration || timeOffset < gfx::Time::Zero)
        return;
    noticeEnd();
    if (m_status == Playing)
        startAt(seconds(timeOffset));
    else
        m_heldOffset = seconds(timeOffset);
}

} // namespace sound
