// Fixtures of the player's tests: FLAC made with libFLAC's encoder, SDL's driver, the disk recording.
#include "SoundFixtures.hpp"

#ifndef FLAC__NO_DLL
#define FLAC__NO_DLL
#endif
#include <FLAC/stream_encoder.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

// The same seed gives the same samples, so a test can rebuild its input exactly; the vector holds
// frames times channels values.
std::vector<std::int32_t> noise(std::size_t frames, const FlacShape& shape, std::uint32_t seed)
{
    std::vector<std::int32_t> samples(frames * shape.channels);
    const std::int64_t span = std::int64_t{1} << shape.bits;
    std::uint32_t state = seed;
    for (std::int32_t& sample : samples)
    {
        // The unsigned state wraps at 32 bits by definition, so overflow here is harmless.
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, enough for widths up to 24 bits. At 16 bits span is
        // 65536, so results run from -32768 to 32767; the signed 64-bit cast lets the subtraction
        // go below zero.
        sample = static_cast<std::int32_t>(static_cast<std::int64_t>(state >> 8) % span - span / 2);
    }
    return samples;
}

std::vector<std::int32_t> constant(std::size_t frames, const std::vector<std::int32_t>& frame)
{
    std::vector<std::int32_t> samples;
    for (std::size_t i = 0; i < frames; ++i)
        samples.insert(samples.end(), frame.begin(), frame.end());
    return samples;
}

namespace
{
// The encoder calls this with each piece of output; client is the vector that encodeFlac passed at
// init, and the bytes are copied to its end.
FLAC__StreamEncoderWriteStatus append(const FLAC__StreamEncoder*, const FLAC__byte buffer[], std::size_t bytes,
                                      unsigned, unsigned, void* client)
{
    auto& out = *static_cast<std::vector<unsigned char>*>(client);
    out.insert(out.end(), buffer, buffer + bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}
} // namespace

std::vector<unsigned char> encodeFlac(const std::vector<std::int32_t>& samples, const FlacShape& shape)
{
    std::vector<unsigned char> out;
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    // libFLAC counts samples per channel, so 8192 stereo values are passed on as 4096.
    const std::size_t frames = samples.size() / shape.channels;
    FLAC__stream_encoder_set_channels(encoder, shape.channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, shape.bits);
    FLAC__stream_encoder_set_sample_rate(encoder, shape.rate);
    // Without seeking back, the header's length is what was promised here.
    FLAC__stream_encoder_set_total_samples_estimate(encoder, shape.lengthInHeader ? frames : 0);
    bool ok = FLAC__stream_encoder_init_stream(encoder, append, nullptr, nullptr, nullptr, &out) ==
              FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    ok = ok && FLAC__stream_encoder_process_interleaved(encoder, samples.data(), static_cast<unsigned>(frames));
    // Finish stands before ok so that it runs even after a failed step; it also flushes the last,
    // partly filled block.
    ok = FLAC__stream_encoder_finish(encoder) && ok;
    FLAC__stream_encoder_delete(encoder);
    if (!ok)
        out.clear();
    // An empty result means that encoding failed.
    return out;
}

// SDL reads these variables when it opens audio, so call this before the device opens.
void useAudioDriver(const std::string& driver, const std::string& file)
{
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    if (!file.empty())
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    // The disk driver then paces itself at the device buffer's length, as it must under Wine, where this
    // setting cannot be used (SDL 2.26's getenv there clobbers the file name with it).
    unsetenv("SDL_DISKAUDIODELAY");
}

std::vector<std::int16_t> readRecording(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A trailing odd byte is dropped by the division; an unreadable file gives no samples.
    std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
    // Low byte first: D0 8A becomes 0x8AD0, or -30000. The unsigned casts keep D0 from
    // sign-extending over the high byte.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return samples;
}
