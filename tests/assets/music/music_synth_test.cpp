// The synthesiser the page will play, natively: its streamed render and mastering give every sample of the
// committed tracks, whatever the pieces asked for, and its failures come back as errors.
#include "synth/Dither.hpp"
#include "synth/Engine.hpp"
#include "synth/Synth.h"

#include <SFML/Audio/InputSoundFile.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{

std::string fileText(const std::string& name)
{
    std::ifstream in(std::string(VIMBRA_ASSET_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<sf::Int16> decoded(const std::string& name)
{
    sf::InputSoundFile file;
    std::vector<sf::Int16> samples;
    if (!file.openFromFile(std::string(VIMBRA_ASSET_DIR) + "/" + name + ".flac"))
        return samples;
    samples.resize(static_cast<std::size_t>(file.getSampleCount()));
    samples.resize(static_cast<std::size_t>(file.read(samples.data(), samples.size())));
    return samples;
}

// The mastering data made to name another tune, as sidrender would have written it for that one.
std::string retuned(const std::string& mastering, const std::string& sid)
{
    synth::TrackData data = synth::parseTrackData(mastering);
    data.tune = synth::tuneHash(reinterpret_cast<const uint8_t*>(sid.data()), sid.size());
    return synth::formatTrackData(data);
}

using Synth = std::unique_ptr<vimbra_synth, decltype(&vimbra_synth_destroy)>;

Synth create(const std::string& sid, const std::string& mastering)
{
    return Synth(vimbra_synth_create(reinterpret_cast<const unsigned char*>(sid.data()), sid.size(),
                                     mastering.data(), mastering.size()),
                 vimbra_synth_destroy);
}

std::string errorOf(const vimbra_synth* synth)
{
    const char* error = vimbra_synth_error(synth);
    return error ? error : "no error";
}

class TrackSynth : public testing::TestWithParam<const char*>
{
};

// Pieces of every kind the page might ask for: a worklet's quantum, odd counts, one frame, many chunks at once.
TEST_P(TrackSynth, StreamedRenderGivesEveryCommittedSample)
{
    const std::string name = GetParam();
    std::vector<sf::Int16> flac = decoded(name);
    ASSERT_GT(flac.size(), 44100u * 2) << name << ".flac does not decode";
    Synth synth = create(fileText(name + ".sid"), fileText(name + ".mastering"));
    ASSERT_TRUE(synth);
    ASSERT_EQ(vimbra_synth_error(synth.get()), nullptr) << vimbra_synth_error(synth.get());
    const long frames = vimbra_synth_frames(synth.get());
    ASSERT_EQ(static_cast<std::size_t>(frames) * 2, flac.size());

    const long pieces[] = {4096, 128, 1, 1023, 10000, 2048, 441};
    std::vector<short> out(10000 * 2);
    long at = 0, firstWrong = -1, wrong = 0;
    for (std::size_t call = 0; at < frames; ++call)
    {
        long got = vimbra_synth_render(synth.get(), out.data(), pieces[call % std::size(pieces)]);
        ASSERT_GT(got, 0) << "at frame " << at << ": " << errorOf(synth.get());
        for (long i = 0; i < got * 2; ++i)
            if (out[static_cast<std::size_t>(i)] != flac[static_cast<std::size_t>(at * 2 + i)])
            {
                if (firstWrong < 0)
                    firstWrong = at + i / 2;
                ++wrong;
            }
        at += got;
    }
    EXPECT_EQ(at, frames);
    EXPECT_EQ(wrong, 0) << "samples differ from " << name << ".flac, the first at frame " << firstWrong;
    EXPECT_EQ(vimbra_synth_render(synth.get(), out.data(), 4096), 0) << "frames after the track's end";
    EXPECT_EQ(vimbra_synth_error(synth.get()), nullptr);
}

// The mixer's dither is ours, once a frame of emulation, and nothing else draws from rand(): the tracks' samples
// then do not depend on the C library (the page's is musl).
TEST_P(TrackSynth, DitherIsOursOnceAFrame)
{
    const std::string name = GetParam();
    std::string sid = fileText(name + ".sid");
    synth::TrackData data = synth::parseTrackData(fileText(name + ".mastering"));
    synth::Engine engine(reinterpret_cast<const uint8_t*>(sid.data()), sid.size(), data);
    std::vector<int16_t> out(5000 * 2);
    ASSERT_EQ(engine.render(out.data(), 5000), 5000);
    long emulated = data.mastering.start + 5000;
    long chunks = (emulated + synth::kChunk - 1) / synth::kChunk;
    EXPECT_EQ(engine.dither().draws(), static_cast<uint64_t>(chunks * synth::kChunk));
    EXPECT_EQ(synth::strayDraws(), 0u);
}

// Only the mixer draws from the dither: the program's own rand() is the C library's, seeded by srand(), even
// while a scope lives and the emulation runs.
TEST(Dither, LeavesTheCLibrarysRandAlone)
{
    std::srand(7);
    const int first = std::rand(), second = std::rand();
    std::string sid = fileText("jingle.sid");
    synth::Engine engine(reinterpret_cast<const uint8_t*>(sid.data()), sid.size(),
                         synth::parseTrackData(fileText("jingle.mastering")));
    std::vector<int16_t> out(1000 * 2);
    synth::Dither dither(1);
    std::srand(7);
    {
        synth::DitherScope scope(dither);
        EXPECT_EQ(std::rand(), first);
        ASSERT_EQ(engine.render(out.data(), 1000), 1000);
        EXPECT_EQ(std::rand(), second);
    }
    EXPECT_EQ(dither.draws(), 0u);
    EXPECT_GT(engine.dither().draws(), 0u);
    EXPECT_EQ(synth::strayDraws(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Music, TrackSynth, testing::Values("jingle", "soundtrack"),
                         [](const auto& info) { return std::string(info.param); });

// --- failures ---------------------------------------------------------------------------------

struct Broken
{
    const char* what;
    std::string sid, mastering;
    const char* says; // part of the error
};

std::vector<Broken> brokenCases()
{
    const std::string sid = fileText("jingle.sid"), mastering = fileText("jingle.mastering");
    auto withLine = [&](const std::string& key, const std::string& line) { // the key's line replaced
        std::string m = mastering;
        std::size_t at = m.find(key + " ");
        m.replace(at, m.find('\n', at) - at, line);
        return m;
    };
    std::string jam = sid; // the player's init replaced by JAM, an instruction that halts the 6502
    jam.replace(0x7e, 16, std::string(16, '\x02'));
    std::string farData = sid; // found by the fuzzer: the library read past the tune for a data offset beyond it
    farData.replace(6, 2, "\xff\xff");
    return {
        {"NotATune", std::string(2000, 'x'), mastering, "tune does not load"},
        {"TruncatedTune", sid.substr(0, 0x70), mastering, "tune does not load"},
        {"NoTune", "", mastering, "tune does not load"},
        {"OtherTunesMastering", fileText("soundtrack.sid"), mastering, "another tune's"},
        {"UnknownKey", sid, withLine("gain", "loudness 5"), "tune, frames, fade_out, start or gain"},
        {"GainNotANumber", sid, withLine("gain", "gain 5.7x"), "a number after gain"},
        {"NegativeFrames", sid, withLine("frames", "frames -877669"), "a number after frames"},
        {"ZeroGain", sid, withLine("gain", "gain 0"), "gain not above 0"},
        {"FadeLongerThanTrack", sid, withLine("fade_out", "fade_out 877670"), "fade_out beyond the track"},
        {"MissingLine", sid, mastering.substr(0, mastering.find("gain")), "no gain line"},
        {"HaltedProcessor", jam, retuned(mastering, jam), "emulation stopped"},
        {"DataOffsetBeyondTheTune", farData, retuned(mastering, farData), "its header is damaged"},
    };
}

std::ostream& operator<<(std::ostream& out, const Broken& c)
{
    return out << c.what;
}

class BrokenTrack : public testing::TestWithParam<Broken>
{
};

TEST_P(BrokenTrack, FailsWithAReasonInsteadOfAborting)
{
    const Broken& c = GetParam();
    Synth synth = create(c.sid, c.mastering);
    ASSERT_TRUE(synth);
    std::vector<short> out(4096 * 2);
    long got = 0;
    for (int call = 0; call < 100 && !vimbra_synth_error(synth.get()); ++call)
        got = vimbra_synth_render(synth.get(), out.data(), 4096);
    const char* error = vimbra_synth_error(synth.get());
    ASSERT_NE(error, nullptr) << c.what << " gave no error";
    EXPECT_NE(std::string(error).find(c.says), std::string::npos) << error;
    EXPECT_EQ(got == -1 || vimbra_synth_frames(synth.get()) == 0, true);
    EXPECT_EQ(vimbra_synth_render(synth.get(), out.data(), 4096), -1);
    EXPECT_EQ(vimbra_synth_frames(synth.get()), 0);
}

INSTANTIATE_TEST_SUITE_P(Music, BrokenTrack, testing::ValuesIn(brokenCases()),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(BrokenTrack, NoBufferOrNoInputIsAnError)
{
    EXPECT_NE(vimbra_synth_error(nullptr), nullptr);
    EXPECT_EQ(vimbra_synth_render(nullptr, nullptr, 10), -1);
    Synth none(vimbra_synth_create(nullptr, 0, nullptr, 0), vimbra_synth_destroy);
    ASSERT_TRUE(none);
    EXPECT_NE(vimbra_synth_error(none.get()), nullptr);
    Synth synth = create(fileText("jingle.sid"), fileText("jingle.mastering"));
    ASSERT_EQ(vimbra_synth_error(synth.get()), nullptr);
    EXPECT_EQ(vimbra_synth_render(synth.get(), nullptr, 10), -1);
    EXPECT_NE(vimbra_synth_error(synth.get()), nullptr);
}

} // namespace
