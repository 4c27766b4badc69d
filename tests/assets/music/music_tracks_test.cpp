// Decodes the committed jingle and soundtrack and checks format, levels and timing to the picture.
#include "ShowNumbers.hpp"

#include <SFML/Audio/InputSoundFile.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// A file that cannot be opened leaves every field at zero and the samples empty, so a missing
// track shows up as failed expectations rather than as an exception.
struct Track
{
    unsigned rate = 0, channels = 0;
    uint64_t frames = 0;
    float seconds = 0;
    std::vector<sf::Int16> samples; // interleaved
};

// Decodes a track on first use and serves it from the cache afterwards, so the tests share one
// decode per file. The reference stays good while other tracks are added, because std::map does
// not move its elements.
const Track& track(const std::string& name)
{
    static std::map<std::string, Track> cache;
    auto it = cache.find(name);
    if (it != cache.end())
        return it->second;
    // The entry is made before the file is opened, so a failed open is cached too, and later calls
    // get the same empty Track without another try.
    Track& t = cache[name];
    sf::InputSoundFile file;
    if (!file.openFromFile(std::string(VIMBRA_ASSET_DIR) + "/" + name + ".flac"))
        return t;
    t.rate = file.getSampleRate();
    t.channels = file.getChannelCount();
    // SFML counts the samples of all channels together: the jingle's 1755338 samples over 2
    // channels make 877669 frames. The max keeps the divisor from being zero.
    t.frames = file.getSampleCount() / std::max(1u, t.channels);
    t.seconds = file.getDuration().asSeconds();
    t.samples.resize(static_cast<std::size_t>(file.getSampleCount()));
    // The second resize cuts the buffer to what read() really delivered. A stream that ends early
    // therefore leaves fewer samples than the header promised, which the format test compares with
    // frames * 2.
    t.samples.resize(static_cast<std::size_t>(file.read(t.samples.data(), t.samples.size())));
    return t;
}

// --- format -------------------------------------------------------------------------------

struct FormatCase
{
    // Serves as the file name without its extension and as the suffix of the test's name, so it
    // must keep to letters, digits and underscores, as GoogleTest demands.
    const char* name;
    uint64_t frames;
    float seconds;
};

// Lets GoogleTest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const FormatCase& c)
{
    return out << c.name;
}

class TrackFormat : public testing::TestWithParam<FormatCase>
{
};

TEST_P(TrackFormat, DecodesAsCdQualityStereoOfExactLength)
{
    const FormatCase& c = GetParam();
    const Track& t = track(c.name);
    EXPECT_EQ(t.rate, 44100u);
    EXPECT_EQ(t.channels, 2u);
    EXPECT_EQ(t.frames, c.frames);
    // The tolerance is about 22 frames at 44.1 kHz and absorbs the rounding of the float seconds:
    // 877669 / 44100 is 19.90179. The exact length is held by the frame count above.
    EXPECT_NEAR(t.seconds, c.seconds, 0.0005f);
    EXPECT_EQ(t.samples.size(), c.frames * 2); // every frame really decodes
}

INSTANTIATE_TEST_SUITE_P(Music, TrackFormat,
                         testing::Values(FormatCase{"jingle", 877669, 19.9018f},
                                         FormatCase{"soundtrack", showNumbers().soundtrackFrames,
                                                    static_cast<float>(showNumbers().soundtrackSeconds())}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- levels ---------------------------------------------------------------------------------

class TrackLevels : public testing::TestWithParam<const char*>
{
};

TEST_P(TrackLevels, LoudButCleanWithSilentEnds)
{
    const Track& t = track(GetParam());
    // The loop below splits the channels by i % 2 and the last check indexes from the end, so
    // anything but stereo, or a track that did not open, has to stop the test here.
    ASSERT_EQ(t.channels, 2u);
    ASSERT_GT(t.samples.size(), 44100u);
    // Comes to about 29204.5, so a peak of 29204 passes and 29205 fails. The lower bound, at -6
    // dBFS, is about 16422.9.
    const double ceiling = 32768.0 * std::pow(10.0, -1.0 / 20.0); // -1 dBFS
    int peak = 0;
    double sum[2] = {0, 0};
    for (std::size_t i = 0; i < t.samples.size(); ++i)
    {
        peak = std::max(peak, std::abs(static_cast<int>(t.samples[i])));
        sum[i % 2] += t.samples[i];
    }
    EXPECT_LE(peak, ceiling) << "peak above -1 dBFS";
    EXPECT_GT(peak, 32768.0 * std::pow(10.0, -6.0 / 20.0)) << "mastered far too quietly";
    // The mean of each channel on its own, since offsets of opposite sign would cancel in a common
    // sum. 33 of 32768 is 0.1 %.
    for (double s : sum)
        EXPECT_LT(std::fabs(s / static_cast<double>(t.frames)), 33.0) << "DC offset above 0.1 %";
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_LE(std::abs(t.samples[static_cast<std::size_t>(ch)]), 16) << "click at the start";
        // size - 2 is the left sample of the last frame and size - 1 its right one.
        EXPECT_LE(std::abs(t.samples[t.samples.size() - 2 + static_cast<std::size_t>(ch)]), 16) << "click at the end";
    }
}

INSTANTIATE_TEST_SUITE_P(Music, TrackLevels, testing::Values("jingle", "soundtrack"),
                         [](const auto& info) { return std::string(info.param); });

// --- timing to the picture ------------------------------------------------------------------

// Attack strength at a moment: short-window energy of the sample-to-sample difference (so a
// held bass does not mask a new note) just after the moment, against the energy just before.
struct Attack
{
    // After over before; 1e9 stands in when there is nothing before to divide by.
    double ratio;
    double level; // mean square after the moment, in 16-bit units
};

// Clips the window to the signal and divides by the samples really used, so a window that sticks
// out is not diluted. From -132 with a count of 220, samples 0 to 87 count and the divisor is 88.
// A window wholly outside gives 0.
double meanSquare(const std::vector<double>& d, long from, long count)
{
    double sum = 0;
    long used = 0;
    for (long i = std::max(0L, from); i < from + count && i < static_cast<long>(d.size()); ++i, ++used)
        sum += d[static_cast<std::size_t>(i)] * d[static_cast<std::size_t>(i)];
    return used ? sum / static_cast<double>(used) : 0.0;
}

// Mixes both channels to mono and takes each frame's step from the one before. The first frame has
// no predecessor and stays 0.
std::vector<double> difference(const std::vector<sf::Int16>& stereo)
{
    std::vector<double> d(stereo.size() / 2, 0.0);
    for (std::size_t f = 1; f < d.size(); ++f)
        d[f] = 0.5 * (stereo[f * 2] + stereo[f * 2 + 1] - stereo[f * 2 - 2] - stereo[f * 2 - 1]);
    return d;
}

// Slides a 5 ms window in 1 ms steps from 3 ms before the moment to 12 ms after it and keeps the
// loudest, so an attack may land slightly early or late. The reference is the stretch from 40 to
// 10 ms before, which ends early enough to keep the attack's own onset out.
Attack attackAt(const std::vector<double>& d, double seconds)
{
    const long ms = 44; // samples per millisecond, near enough at 44.1 kHz
    long at = std::lround(seconds * 44100.0);
    double after = 0;
    for (long start = at - 3 * ms; start <= at + 12 * ms; start += ms)
        after = std::max(after, meanSquare(d, start, 5 * ms));
    // Within the first 10 ms there is no usable stretch before, so a cue at 0 s gets the ratio 1e9
    // and is judged by its level alone.
    double before = at >= 10 * ms ? meanSquare(d, at - 40 * ms, 30 * ms) : 0.0;
    return {before > 0 ? after / before : 1e9, after};
}

// Both conditions are needed: pure silence has the ratio 1e9 too, and only its level of 0 rejects
// it. 2500 is the mean square of a sample-to-sample step of 50 units.
bool audibleAttack(const Attack& a)
{
    return a.ratio >= 2.0 && a.level >= 2500.0;
}

struct Cue
{
    const char* track;
    double seconds;
    const char* picture;
};

std::vector<Cue> cueSheet()
{
    std::vector<Cue> cues;
    // A step lasts about 0.107 s, which puts the fade chord, step 28, at 3.0 s.
    const double step = 60.0 / 560.0;
    const std::pair<int, const char*> jingle[] = {{0, "I"},      {2, "Im"},      {4, "Imb"},  {8, "Imbr"},
                                                  {10, "Imbra"}, {11, "Imbra?"}, {14, "Ja."}, {28, "fade chord"}};
    for (const auto& [s, what] : jingle)
        cues.push_back({"jingle", s * step, what});
    const double beat = 60.0 / showNumbers().tempo;
    const std::pair<double, const char*> song[] = {{0, "N"},          {1, "e"},
                                                   {2, "i"},          {3, "n"},
                                                   {5, "N"},          {5.5, "o"},
                                                   {6, "p"},          {6.5, "e"},
                                                   {8, "N"},          {9, "a"},
                                                   {10, "h"},         {11, "h"},
                                                   {13, "N"},         {13.5, "e"},
                                                   {14, "e"},         {14.5, "e"},
                                                   {16, "V"},         {17, "i"},
                                                   {18, "m"},         {19, "b"},
                                                   {20, "r"},         {21, "a"},
                                                   {24, "rainbow"},   {28, "running"},
                                                   {48, "scroller"},  {51.5, "raster bars"},
                                                   {52, "breakdown"}, {53.5, "greetings"}};
    for (const auto& [b, what] : song)
        cues.push_back({"soundtrack", b * beat, what});
    // Half a beat apart, from beat 32 to beat 43.
    for (int c = 0; c < 23; ++c)
        cues.push_back({"soundtrack", (32 + 0.5 * c) * beat, "date character"});
    return cues;
}

TEST(MusicCues, EveryCueOfThePictureLandsOnAnAttack)
{
    // Computed once per track, as every cue of that track measures the same signal. An empty track
    // gives level 0 everywhere and fails all its cues.
    std::map<std::string, std::vector<double>> diffs;
    for (const char* name : {"jingle", "soundtrack"})
        diffs[name] = difference(track(name).samples);
    for (const Cue& cue : cueSheet())
    {
        Attack a = attackAt(diffs[cue.track], cue.seconds);
        EXPECT_TRUE(audibleAttack(a)) << cue.track << " at " << cue.seconds << " s (" << cue.picture
                                      << "): energy ratio " << a.ratio << ", level " << a.level;
    }
}

// The check above must be able to fail: silence and a track late by 40 ms miss the cues.
TEST(MusicCues, DetectorRejectsSilenceAndLateAudio)
{
    const Track& t = track("soundtrack");
    ASSERT_FALSE(t.samples.empty());
    std::vector<double> silent(t.samples.size() / 2, 0.0);
    std::vector<sf::Int16> late(t.samples.size(), 0);
    // 3520 interleaved samples are 1760 frames, about 39.9 ms; the even count keeps left and right
    // in place. The search after a cue reaches only 748 frames past it, so the shifted attack lies
    // beyond it.
    std::copy(t.samples.begin(), t.samples.end() - 40 * 44 * 2, late.begin() + 40 * 44 * 2);
    std::vector<double> lateDiff = difference(late);
    int silentHits = 0, lateHits = 0, cues = 0;
    for (const Cue& cue : cueSheet())
    {
        if (std::string(cue.track) != "soundtrack")
            continue;
        ++cues;
        silentHits += audibleAttack(attackAt(silent, cue.seconds));
        lateHits += audibleAttack(attackAt(lateDiff, cue.seconds));
    }
    EXPECT_EQ(silentHits, 0);
    // Some late cues may still hit, where another note happens to fall at the moment. With 51
    // soundtrack cues the integer division gives 12, so at most 11 may.
    EXPECT_LT(lateHits, cues / 4);
}

} // namespace
