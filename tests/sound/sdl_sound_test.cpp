// Our SDL2 player against what SFML does on Linux: the same samples decoded, the same playing offsets and
// statuses, and exactly those samples reaching the device (SDL's disk driver records them).
#include "SoundFixtures.hpp"

#include "app/Timeline.hpp"
#include "media/Assets.hpp"
#include "sound/Sound.hpp"

#include <SFML/Audio/Sound.hpp>
#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/System/Err.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <unistd.h>

static_assert(!std::is_same_v<sound::Sound, sf::Sound>, "the tests must run on our player, not SFML's");

namespace
{
using std::chrono::seconds;

constexpr unsigned int rate = sound::trackSampleRate;
constexpr std::uint64_t deviceFrames = 1024;

std::vector<unsigned char> bytesOf(const media::Blob& blob)
{
    return {blob.data, blob.data + blob.size};
}

// The frame a playing offset stands on (offsets are whole frames turned into seconds).
std::int64_t frameOf(sf::Time offset)
{
    return std::llround(static_cast<double>(offset.asSeconds()) * rate);
}

// A temporary file for the disk driver, gone after the test.
class Recording
{
  public:
    Recording()
        : m_path(testing::TempDir() + "vimbra-sound-" + std::to_string(getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw")
    {
        useAudioDriver("disk", m_path);
    }
    ~Recording() { std::remove(m_path.c_str()); }
    std::vector<std::int16_t> samples() const { return readRecording(m_path); }

  private:
    std::string m_path;
};

// The recording is silence, then exactly the expected samples, then silence: the played part is found by its
// first sound, since SDL writes silence from the moment the device opens.
void expectRecordingHolds(const std::vector<std::int16_t>& recording, const std::int16_t* expected, std::size_t count)
{
    const auto nonZero = [](std::int16_t s) { return s != 0; };
    const std::size_t lead = static_cast<std::size_t>(std::find_if(expected, expected + count, nonZero) - expected);
    const std::size_t heard =
        static_cast<std::size_t>(std::find_if(recording.begin(), recording.end(), nonZero) - recording.begin());
    ASSERT_LT(lead, count) << "the expected samples are all silent";
    ASSERT_GE(heard, lead) << "sound before the track could have started";
    const std::size_t start = heard - lead;
    ASSERT_GE(recording.size(), start + count) << "the recording ends inside the track";
    // A sound joins the mix at the start of a device buffer.
    EXPECT_EQ(start % (deviceFrames * 2), 0u);
    const auto mismatch = std::mismatch(expected, expected + count, recording.begin() + start);
    EXPECT_EQ(mismatch.first, expected + count)
        << "first difference at sample " << (mismatch.first - expected) << " of " << count;
    EXPECT_TRUE(std::all_of(recording.begin() + start + count, recording.end(), [](std::int16_t s) { return s == 0; }))
        << "sound after the track's end";
}

class SdlSoundPlayer : public testing::Test
{
  protected:
    void SetUp() override
    {
        // SFML's reference decoder opens OpenAL's silent output, never a sound card.
        setenv("ALSOFT_DRIVERS", "null", 1);
        useAudioDriver("dummy");
        ASSERT_FALSE(sound::deviceOpen()) << "a device was left open by an earlier test";
    }
};

struct Track
{
    const char* name;
    std::vector<unsigned char> bytes;
};

std::vector<Track> playableTracks()
{
    return {{"jingle", bytesOf(media::embedded().jingle)},
            {"soundtrack", bytesOf(media::embedded().soundtrack)},
            {"stereo noise", encodeFlac(noise(30000, {}, 1), {})},
            {"mono noise", encodeFlac(noise(30000, {1}, 2), {1})}};
}

TEST_F(SdlSoundPlayer, DecodesExactlyTheSamplesSfmlDecodes)
{
    for (const Track& track : playableTracks())
    {
        SCOPED_TRACE(track.name);
        sf::SoundBuffer reference;
        sound::SoundBuffer ours;
        ASSERT_TRUE(reference.loadFromMemory(track.bytes.data(), track.bytes.size()));
        ASSERT_TRUE(ours.loadFromMemory(track.bytes.data(), track.bytes.size()));
        EXPECT_EQ(ours.getSampleRate(), reference.getSampleRate());
        EXPECT_EQ(ours.getChannelCount(), reference.getChannelCount());
        EXPECT_EQ(ours.getDuration(), reference.getDuration());
        ASSERT_EQ(ours.getSampleCount(), reference.getSampleCount());
        EXPECT_TRUE(std::equal(ours.getSamples(), ours.getSamples() + ours.getSampleCount(), reference.getSamples()));
    }
    // The committed tracks as the show knows them.
    sound::SoundBuffer jingle;
    ASSERT_TRUE(jingle.loadFromMemory(media::embedded().jingle.data, media::embedded().jingle.size));
    EXPECT_EQ(jingle.getSampleCount(), 877669u * 2);
}

TEST_F(SdlSoundPlayer, RefusesWhatItCannotPlayAndKeepsWhatItHad)
{
    const std::vector<unsigned char> jingle = bytesOf(media::embedded().jingle);
    std::vector<unsigned char> flipped = jingle;
    flipped[flipped.size() / 2] ^= 0x5a;
    std::vector<unsigned char> garbage(4096);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<unsigned char>(i * 7919 >> 3);
    std::vector<unsigned char> headerThenGarbage = {'f', 'L', 'a', 'C'};
    headerThenGarbage.insert(headerThenGarbage.end(), garbage.begin(), garbage.end());

    const std::vector<Track> refused = {
        {"nothing", {}},
        {"garbage", garbage},
        {"a FLAC marker and garbage", headerThenGarbage},
        {"only the header", {jingle.begin(), jingle.begin() + 42}},
        {"cut in half", {jingle.begin(), jingle.begin() + static_cast<long>(jingle.size() / 2)}},
        {"one byte short", {jingle.begin(), jingle.end() - 1}},
        {"a flipped byte", flipped},
        {"8-bit samples", encodeFlac(noise(4096, {2, 8}, 3), {2, 8})},
        {"24-bit samples", encodeFlac(noise(4096, {2, 24}, 4), {2, 24})},
        {"three channels", encodeFlac(noise(4096, {3}, 5), {3})},
        {"48000 Hz", encodeFlac(noise(4096, {2, 16, 48000}, 6), {2, 16, 48000})},
        {"no length in the header", encodeFlac(noise(4096, {}, 7), {2, 16, rate, false})},
    };
    const std::vector<unsigned char> good = encodeFlac(noise(1000, {}, 8), {});
    sound::SoundBuffer buffer;
    ASSERT_TRUE(buffer.loadFromMemory(good.data(), good.size()));
    const std::vector<std::int16_t> before(buffer.getSamples(), buffer.getSamples() + buffer.getSampleCount());
    for (const Track& track : refused)
    {
        SCOPED_TRACE(track.name);
        ASSERT_TRUE(track.bytes.size() > 0 || std::string(track.name) == "nothing") << "fixture not made";
        EXPECT_FALSE(buffer.loadFromMemory(track.bytes.data(), track.bytes.size()));
        ASSERT_EQ(buffer.getSampleCount(), before.size());
        EXPECT_TRUE(std::equal(before.begin(), before.end(), buffer.getSamples()));
        EXPECT_EQ(buffer.getSampleRate(), rate);
    }
}

TEST_F(SdlSoundPlayer, OffsetsCountTheFramesTheDeviceTook)
{
    const media::Blob& track = media::embedded().soundtrack;
    sound::SoundBuffer buffer;
    ASSERT_TRUE(buffer.loadFromMemory(track.data, track.size));
    sound::Sound music, witness;
    music.setBuffer(buffer);
    witness.setBuffer(buffer);
    // Device buffers taken by the witness, which plays on throughout: the clock these checks wait on.
    const auto witnessWaits = [&](std::int64_t buffers)
    {
        const std::int64_t from = frameOf(witness.getPlayingOffset());
        return waitFor([&] { return frameOf(witness.getPlayingOffset()) >= from + buffers * 1024; }, seconds(10));
    };
    // Where a sound stands relative to a start frame: a whole number of device buffers past it.
    const auto buffersPast = [&](std::int64_t start)
    {
        const std::int64_t frame = frameOf(music.getPlayingOffset());
        EXPECT_EQ((frame - start) % 1024, 0) << "offset " << frame << " is not in device buffers from " << start;
        return (frame - start) / 1024;
    };

    EXPECT_EQ(music.getStatus(), sound::Sound::Stopped);
    EXPECT_EQ(music.getPlayingOffset(), sf::Time::Zero);
    witness.play();
    music.play();
    EXPECT_EQ(music.getStatus(), sound::Sound::Playing);
    ASSERT_TRUE(waitFor([&] { return buffersPast(0) >= 3; }, seconds(10))) << "the offset does not advance";

    music.pause();
    EXPECT_EQ(music.getStatus(), sound::Sound::Paused);
    const sf::Time paused = music.getPlayingOffset();
    ASSERT_TRUE(witnessWaits(4));
    EXPECT_EQ(music.getPlayingOffset(), paused) << "a paused sound moved";

    // Pinned while paused, the way the render tests hold the clock.
    music.setPlayingOffset(sf::seconds(10.0f));
    EXPECT_EQ(frameOf(music.getPlayingOffset()), 10 * rate);
    ASSERT_TRUE(witnessWaits(2));
    EXPECT_EQ(frameOf(music.getPlayingOffset()), 10 * rate);
    music.play();
    ASSERT_TRUE(waitFor([&] { return buffersPast(10 * rate) >= 2; }, seconds(10)));

    music.setPlayingOffset(sf::seconds(20.0f));
    EXPECT_LT(buffersPast(20 * rate), 40) << "moved while playing, it went on from the new offset";
    ASSERT_TRUE(waitFor([&] { return buffersPast(20 * rate) >= 2; }, seconds(10)));

    music.stop();
    EXPECT_EQ(music.getStatus(), sound::Sound::Stopped);
    EXPECT_EQ(music.getPlayingOffset(), sf::Time::Zero);
    // Set while stopped: read as 0 until played, then the start, as with OpenAL.
    music.setPlayingOffset(sf::seconds(5.0f));
    EXPECT_EQ(music.getPlayingOffset(), sf::Time::Zero);
    music.play();
    EXPECT_EQ(frameOf(music.getPlayingOffset()), 220500);
    ASSERT_TRUE(waitFor([&] { return buffersPast(220500) >= 1; }, seconds(10)));

    // After a stop the next play starts from the beginning.
    music.stop();
    music.play();
    ASSERT_TRUE(waitFor([&] { return buffersPast(0) >= 1; }, seconds(10)));
    EXPECT_LT(buffersPast(0), 100) << "it went on from the offset set before the stop";
}

struct Reading
{
    int status;
    float seconds;
};

// One script of calls with a read after each; the device runs between them, so offsets may differ a little.
template <typename Buffer, typename Sound> std::vector<Reading> readAlongScript(const media::Blob& track)
{
    Buffer buffer;
    EXPECT_TRUE(buffer.loadFromMemory(track.data, track.size));
    Sound s;
    s.setBuffer(buffer);
    std::vector<Reading> readings;
    const auto read = [&] { readings.push_back({static_cast<int>(s.getStatus()), s.getPlayingOffset().asSeconds()}); };
    // OpenAL reports the refused offset on SFML's error stream; that line is expected.
    std::streambuf* const errors = sf::err().rdbuf(nullptr);

    s.setPlayingOffset(sf::seconds(2.0f)); // stopped: reads 0, played from there
    read();
    s.play();
    read();
    s.stop();
    read();
    s.pause(); // a stopped sound stays stopped
    read();
    s.play();
    read();
    s.setPlayingOffset(sf::seconds(1000.0f)); // past the end: refused
    read();
    s.pause();
    s.setPlayingOffset(sf::seconds(5.0f));
    read();
    s.play();
    read();
    s.play(); // playing: starts over
    read();
    s.setPlayingOffset(sf::seconds(3.0f));
    s.stop();
    s.play();
    read();
    s.stop();
    s.setPlayingOffset(sf::seconds(4.0f)); // forgotten by the next stop
    s.stop();
    s.play();
    read();
    s.setPlayingOffset(buffer.getDuration() - sf::milliseconds(50));
    EXPECT_TRUE(waitFor([&] { return s.getStatus() == Sound::Stopped; }, seconds(10)));
    read();
    s.play(); // after playing out: from the start
    read();

    sf::err().rdbuf(errors);
    return readings;
}

TEST_F(SdlSoundPlayer, TheSameCallsReadAsOnSfml)
{
    const media::Blob& track = media::embedded().soundtrack;
    const std::vector<Reading> sfml = readAlongScript<sf::SoundBuffer, sf::Sound>(track);
    const std::vector<Reading> ours = readAlongScript<sound::SoundBuffer, sound::Sound>(track);
    ASSERT_EQ(ours.size(), sfml.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
    {
        SCOPED_TRACE("reading " + std::to_string(i));
        EXPECT_EQ(ours[i].status, sfml[i].status);
        EXPECT_NEAR(ours[i].seconds, sfml[i].seconds, 0.5); // the script's offsets lie seconds apart
    }
}

TEST_F(SdlSoundPlayer, TheLiveTimelineRulesHold)
{
    const media::Pack& media = media::embedded();
    sound::SoundBuffer jingleBuffer, musicBuffer;
    ASSERT_TRUE(jingleBuffer.loadFromMemory(media.jingle.data, media.jingle.size));
    ASSERT_TRUE(musicBuffer.loadFromMemory(media.soundtrack.data, media.soundtrack.size));
    sound::Sound jingle, music;
    jingle.setBuffer(jingleBuffer);
    music.setBuffer(musicBuffer);
    LiveTimeline timeline(jingle, music);
    ASSERT_TRUE(LiveTimeline::audioDeviceOpen());

    // Never started: offset 0, not finished.
    EXPECT_EQ(timeline.musicOffset(), sf::Time::Zero);
    EXPECT_FALSE(timeline.musicFinished());
    timeline.startJingle();
    EXPECT_TRUE(timeline.audioWorks());
    ASSERT_TRUE(waitFor([&] { return timeline.jingleOffset() > sf::Time::Zero; }, seconds(10)));

    // Stopped at the hand-over: the jingle reads 0 again, not its length.
    timeline.handOver();
    EXPECT_EQ(timeline.jingleOffset(), sf::Time::Zero);
    EXPECT_EQ(music.getStatus(), sound::Sound::Playing);

    // Played out: stopped, offset 0, which the timeline reads as the whole track.
    music.setPlayingOffset(musicBuffer.getDuration() - sf::milliseconds(60));
    ASSERT_TRUE(waitFor([&] { return music.getStatus() == sound::Sound::Stopped; }, seconds(10)));
    EXPECT_EQ(music.getPlayingOffset(), sf::Time::Zero);
    EXPECT_TRUE(timeline.musicFinished());
    EXPECT_EQ(timeline.musicOffset(), musicBuffer.getDuration());
}

TEST_F(SdlSoundPlayer, WithoutADeviceNothingPlaysAndNothingBreaks)
{
    useAudioDriver("no-such-driver");
    const media::Pack& media = media::embedded();
    sound::SoundBuffer jingleBuffer, musicBuffer;
    sound::Sound jingle, music;
    EXPECT_FALSE(sound::deviceOpen());
    // Decoding needs no device, as with SFML.
    ASSERT_TRUE(jingleBuffer.loadFromMemory(media.jingle.data, media.jingle.size));
    ASSERT_TRUE(musicBuffer.loadFromMemory(media.soundtrack.data, media.soundtrack.size));
    jingle.setBuffer(jingleBuffer);
    music.setBuffer(musicBuffer);

    LiveTimeline timeline(jingle, music);
    timeline.startJingle();
    EXPECT_FALSE(timeline.audioWorks());
    jingle.pause();
    jingle.setPlayingOffset(sf::seconds(2.0f));
    EXPECT_EQ(jingle.getStatus(), sound::Sound::Stopped);
    EXPECT_EQ(jingle.getPlayingOffset(), sf::Time::Zero);
    timeline.handOver();
    EXPECT_EQ(timeline.musicOffset(), sf::Time::Zero);
    EXPECT_FALSE(timeline.musicFinished()) << "a track that never played counts as played out";
    music.stop();
}

TEST_F(SdlSoundPlayer, SoundsAndBuffersMayGoInAnyOrder)
{
    const std::vector<unsigned char> bytes = encodeFlac(noise(200000, {}, 9), {});
    {
        auto buffer = std::make_unique<sound::SoundBuffer>();
        EXPECT_TRUE(sound::deviceOpen()) << "the first buffer opens the device";
        ASSERT_TRUE(buffer->loadFromMemory(bytes.data(), bytes.size()));
        auto doomed = std::make_unique<sound::Sound>();
        sound::Sound survivor;
        doomed->setBuffer(*buffer);
        survivor.setBuffer(*buffer);
        doomed->play();
        survivor.play();

        // Destroyed while the device takes its frames.
        ASSERT_TRUE(waitFor([&] { return doomed->getPlayingOffset() > sf::Time::Zero; }, seconds(10)));
        doomed.reset();
        const sf::Time before = survivor.getPlayingOffset();
        ASSERT_TRUE(waitFor([&] { return survivor.getPlayingOffset() > before; }, seconds(10)));

        // New samples stop the sounds bound to the old ones, which stay bound.
        ASSERT_TRUE(buffer->loadFromMemory(bytes.data(), bytes.size()));
        EXPECT_EQ(survivor.getStatus(), sound::Sound::Stopped);
        EXPECT_EQ(survivor.getBuffer(), buffer.get());

        // The buffer goes first: its sound stops and lets go of it.
        survivor.play();
        buffer.reset();
        EXPECT_EQ(survivor.getStatus(), sound::Sound::Stopped);
        EXPECT_EQ(survivor.getBuffer(), nullptr);
        survivor.play();
        EXPECT_EQ(survivor.getStatus(), sound::Sound::Stopped);
        EXPECT_TRUE(sound::deviceOpen()) << "a sound still exists";
    }
    EXPECT_FALSE(sound::deviceOpen()) << "the device outlived its last sound";
}

struct RecordedCase
{
    const char* name;
    std::vector<unsigned char> bytes;
    float startSeconds;
};

// What the device must get from a buffer played from a frame on: stereo frames, a mono sample on both sides.
std::vector<std::int16_t> stereoFrom(const sound::SoundBuffer& buffer, std::size_t firstFrame)
{
    const unsigned int channels = buffer.getChannelCount();
    std::vector<std::int16_t> frames;
    for (std::size_t f = firstFrame; f < buffer.getSampleCount() / channels; ++f)
    {
        frames.push_back(buffer.getSamples()[f * channels]);
        frames.push_back(buffer.getSamples()[f * channels + channels - 1]);
    }
    return frames;
}

// Real time: the disk driver paces itself, so the whole jingle takes its 20 seconds.
TEST_F(SdlSoundPlayer, TheDeviceGetsExactlyTheTrackFromWhereItStarts)
{
    const media::Pack& media = media::embedded();
    const RecordedCase cases[] = {{"whole jingle", bytesOf(media.jingle), 0.0f},
                                  {"soundtrack's end", bytesOf(media.soundtrack), 30.0f},
                                  {"mono noise", encodeFlac(noise(20000, {1}, 10), {1}), 0.0f}};
    for (const RecordedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Recording recording;
        std::vector<std::int16_t> expected;
        {
            sound::SoundBuffer buffer;
            sound::Sound track;
            ASSERT_TRUE(buffer.loadFromMemory(c.bytes.data(), c.bytes.size()));
            track.setBuffer(buffer);
            track.setPlayingOffset(sf::seconds(c.startSeconds));
            track.play();
            const auto deadline = seconds(static_cast<int>(buffer.getDuration().asSeconds()) + 30);
            ASSERT_TRUE(waitFor([&] { return track.getStatus() == sound::Sound::Stopped; }, deadline));
            EXPECT_EQ(track.getPlayingOffset(), sf::Time::Zero) << "a played-out track reads 0, as with OpenAL";
            expected = stereoFrom(buffer, static_cast<std::size_t>(c.startSeconds * rate));
        } // the device closes, and the disk driver's file with it
        expectRecordingHolds(recording.samples(), expected.data(), expected.size());
    }
}

TEST_F(SdlSoundPlayer, SoundsPlayingTogetherAreSummedAndClamped)
{
    Recording recording;
    const std::size_t frames = rate;
    const std::vector<unsigned char> loud = encodeFlac(constant(frames, {30000, -30000}), {});
    std::vector<std::int16_t> heard;
    {
        sound::SoundBuffer buffer;
        ASSERT_TRUE(buffer.loadFromMemory(loud.data(), loud.size()));
        sound::Sound first, second;
        first.setBuffer(buffer);
        second.setBuffer(buffer);
        first.play();
        second.play();
        ASSERT_TRUE(waitFor(
            [&] { return first.getStatus() == sound::Sound::Stopped && second.getStatus() == sound::Sound::Stopped; },
            seconds(20)));
    }
    heard = recording.samples();
    std::size_t clamped = 0;
    for (std::size_t i = 0; i + 1 < heard.size(); i += 2)
    {
        const std::pair<std::int16_t, std::int16_t> frame{heard[i], heard[i + 1]};
        const bool expected = frame == std::make_pair<std::int16_t, std::int16_t>(0, 0) ||
                              frame == std::make_pair<std::int16_t, std::int16_t>(30000, -30000) ||
                              frame == std::make_pair<std::int16_t, std::int16_t>(32767, -32768);
        ASSERT_TRUE(expected) << "frame " << i / 2 << " is " << frame.first << ", " << frame.second;
        clamped += frame.first == 32767;
    }
    // Both play through most of their second together, unless the test was held up between the two plays.
    EXPECT_GE(clamped, frames / 2);
    EXPECT_LE(clamped, frames);
}

} // namespace
