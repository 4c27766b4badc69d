// The capture's silent sounds: the embedded tracks decoded whole by libFLAC, and sounds that read as sounds
// without a device, so nothing in the show waits for one.
#include "media/Assets.hpp"
#include "sound/Sound.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#ifndef VIMBRA_SILENT_SOUND
#error "capture is built over silent sounds: these tests must run on them"
#endif

namespace
{

// What a FLAC stream's header promises, read straight from its bytes: rate, channels and frames.
struct StreamInfo
{
    unsigned rate, channels;
    std::uint64_t frames;
};

StreamInfo headerOf(const media::Blob& flac)
{
    const unsigned char* info = flac.data + 8; // "fLaC", then the first block's header
    StreamInfo s;
    s.rate = (info[10] << 12) | (info[11] << 4) | (info[12] >> 4);
    s.channels = ((info[12] >> 1) & 7) + 1;
    s.frames = (std::uint64_t{info[13] & 15u} << 32) | (std::uint64_t{info[14]} << 24) | (info[15] << 16) |
               (info[16] << 8) | info[17];
    return s;
}

TEST(SilentSound, TheEmbeddedTracksDecodeWhole)
{
    for (const media::Blob* track : {&media::assets().jingle, &media::assets().soundtrack})
    {
        const StreamInfo header = headerOf(*track);
        sound::SoundBuffer buffer;
        ASSERT_TRUE(buffer.loadFromMemory(track->data, track->size));
        EXPECT_EQ(buffer.getSampleRate(), header.rate);
        EXPECT_EQ(buffer.getChannelCount(), header.channels);
        EXPECT_EQ(buffer.getSampleCount(), header.frames * header.channels);
        EXPECT_EQ(buffer.getDuration(),
                  gfx::seconds(static_cast<float>(header.frames * header.channels) / header.rate / header.channels));
        // Not silence: a decoder that wrote zeros would pass the counts.
        const std::int16_t* samples = buffer.getSamples();
        int loud = 0;
        for (std::uint64_t i = 0; i < buffer.getSampleCount(); ++i)
            loud += samples[i] > 8000 || samples[i] < -8000;
        EXPECT_GT(loud, 1000);
    }
}

TEST(SilentSound, ABrokenStreamIsRefusedAndTheBufferKeepsItsTrack)
{
    const media::Blob& jingle = media::assets().jingle;
    sound::SoundBuffer buffer;
    ASSERT_TRUE(buffer.loadFromMemory(jingle.data, jingle.size));
    const std::vector<std::int16_t> before(buffer.getSamples(), buffer.getSamples() + buffer.getSampleCount());

    std::vector<unsigned char> flipped(jingle.data, jingle.data + jingle.size);
    flipped[flipped.size() / 2] ^= 0x10; // a frame whose checksum fails
    const struct
    {
        const char* what;
        const void* data;
        std::size_t size;
    } cases[] = {
        {"cut in half", jingle.data, jingle.size / 2},
        {"a flipped bit", flipped.data(), flipped.size()},
        {"no bytes", jingle.data, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(buffer.loadFromMemory(c.data, c.size)) << c.what;
        ASSERT_EQ(buffer.getSampleCount(), before.size()) << c.what;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), buffer.getSamples())) << c.what;
    }
}

TEST(SilentSound, SoundsPlayNowhereAndLetGoOfABufferThatGoes)
{
    const media::Blob& jingle = media::assets().jingle;
    auto buffer = std::make_unique<sound::SoundBuffer>();
    ASSERT_TRUE(buffer->loadFromMemory(jingle.data, jingle.size));
    sound::Sound sound;
    sound.setBuffer(*buffer);
    EXPECT_EQ(sound.getBuffer(), buffer.get());
    sound.play();
    sound.setPlayingOffset(gfx::seconds(1.f));
    // As any sound without a device: stopped at 0, and the device check says none is open.
    EXPECT_EQ(sound.getStatus(), sound::Sound::Stopped);
    EXPECT_EQ(sound.getPlayingOffset(), gfx::Time::Zero);
    EXPECT_FALSE(sound::deviceOpen());
    buffer.reset();
    EXPECT_EQ(sound.getBuffer(), nullptr);
}
} // namespace
