// Checks what the intro really played, as recorded by OpenAL Soft's wave backend:
// the jingle's first four seconds, then the soundtrack from its first sample to its end, then silence.
#include "ShowNumbers.hpp"

#include <SFML/Audio.hpp>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
const long rate = static_cast<long>(showNumbers().sampleRate);

// Mono mixes, so the output stage's stereo panning does not matter.
std::vector<float> loadMid(const char* path)
{
    sf::InputSoundFile file;
    if (!file.openFromFile(path) || file.getSampleRate() != rate)
    {
        std::fprintf(stderr, "cannot read %s at %ld Hz\n", path, rate);
        return {};
    }
    const unsigned channels = file.getChannelCount();
    std::vector<sf::Int16> samples(static_cast<std::size_t>(file.getSampleCount()));
    samples.resize(static_cast<std::size_t>(file.read(samples.data(), samples.size())));
    std::vector<float> mid(samples.size() / channels);
    for (std::size_t i = 0; i < mid.size(); ++i)
    {
        float sum = 0.f;
        for (unsigned c = 0; c < channels; ++c)
            sum += samples[i * channels + c];
        mid[i] = sum / static_cast<float>(channels) / 32768.f;
    }
    return mid;
}

// Normalised correlation of rec[at, at+length) with ref[from, from+length).
double correlation(const std::vector<float>& rec, long at, const std::vector<float>& ref, long from, long length)
{
    if (at < 0 || at + length > static_cast<long>(rec.size()) || from + length > static_cast<long>(ref.size()))
        return -1.0;
    double xy = 0, xx = 0, yy = 0;
    for (long i = 0; i < length; ++i)
    {
        const double x = rec[static_cast<std::size_t>(at + i)], y = ref[static_cast<std::size_t>(from + i)];
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    return (xx > 0 && yy > 0) ? xy / std::sqrt(xx * yy) : 0.0;
}

// The lag in [first, last] where ref's opening best matches the recording.
long bestLag(const std::vector<float>& rec, const std::vector<float>& ref, long first, long last, long window)
{
    long best = first;
    double bestScore = -2.0;
    for (long lag = first; lag <= last; ++lag)
    {
        const double score = correlation(rec, lag, ref, 0, window);
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

long firstSound(const std::vector<float>& rec, float threshold)
{
    for (std::size_t i = 0; i < rec.size(); ++i)
        if (std::fabs(rec[i]) > threshold)
            return static_cast<long>(i);
    return -1;
}

// Every second of ref, played from `at`, must be found in the recording.
bool matchesBlockwise(const char* name, const std::vector<float>& rec, long at, const std::vector<float>& ref,
                      long length)
{
    bool ok = true;
    for (long from = 0; from + rate / 2 <= length; from += rate)
    {
        const long block = std::min(rate, length - from);
        const double c = correlation(rec, at + from, ref, from, block);
        if (c < 0.95)
        {
            std::printf("%s: second %ld does not match (correlation %.3f)\n", name, from / rate, c);
            ok = false;
        }
    }
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s recorded.wav jingle.flac soundtrack.flac\n", argv[0]);
        return 2;
    }
    const std::vector<float> rec = loadMid(argv[1]);
    const std::vector<float> jingle = loadMid(argv[2]);
    const std::vector<float> track = loadMid(argv[3]);
    if (rec.empty() || jingle.empty() || track.empty())
        return 2;

    const long onset = firstSound(rec, 0.01f);
    if (onset < 0)
    {
        std::printf("the recording is silent\n");
        return 1;
    }
    // The jingle's first note sits at its very start; search around the first sound heard.
    const long jingleAt = bestLag(rec, jingle, std::max(0L, onset - rate / 5), onset + rate / 50, rate / 2);
    std::printf("jingle starts at %.3f s\n", static_cast<double>(jingleAt) / rate);
    bool ok = matchesBlockwise("jingle", rec, jingleAt, jingle, rate * 39 / 10);

    // The hand-off comes at 4 s of jingle time, in the next frame that sees it.
    const long trackAt = bestLag(rec, track, jingleAt + rate * 4 - rate / 50, jingleAt + rate * 4 + rate / 4, rate);
    const double handOff = static_cast<double>(trackAt - jingleAt) / rate;
    std::printf("soundtrack starts %.3f s after the jingle\n", handOff);
    if (handOff < 3.99 || handOff > 4.2)
    {
        std::printf("the soundtrack does not follow four seconds of jingle\n");
        ok = false;
    }
    const long trackLength = static_cast<long>(track.size());
    ok = matchesBlockwise("soundtrack", rec, trackAt, track, trackLength) && ok;

    // Nothing after the soundtrack: the invitation screen is silent.
    const long after = trackAt + trackLength + rate / 10;
    long loud = 0;
    for (long i = after; i < static_cast<long>(rec.size()); ++i)
        loud += std::fabs(rec[static_cast<std::size_t>(i)]) > 0.002f;
    const double tail = static_cast<double>(static_cast<long>(rec.size()) - after) / rate;
    std::printf("%.2f s recorded after the soundtrack, %ld samples above the noise floor\n", tail, loud);
    if (tail < 1.0 || loud > 0)
        ok = false;

    std::printf(ok ? "the recording matches\n" : "the recording does not match\n");
    return ok ? 0 : 1;
}
