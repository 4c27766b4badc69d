/*
 * Writes and reads a track's mastering data as five lines of text, and makes the track from it.
 * The constructor builds the emulation, checks that the data names this tune, then runs past the
 * frames before the track's start. After that each render takes raw frames from the emulation and
 * hands them to the master, whose position says how far the track has come.
 */
#include "synth/Engine.hpp"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <type_traits>

namespace synth
{

std::string formatTrackData(const TrackData& data)
{
    // Seventeen significant digits bring a double back bit for bit, so the parsed gain equals the
    // one written.
    char text[256];
    std::snprintf(text, sizeof text, "tune %016" PRIx64 "\nframes %ld\nfade_out %d\nstart %ld\ngain %.17g\n", data.tune,
                  data.mastering.frames, data.mastering.fadeOut, data.mastering.start, data.mastering.gain);
    return text;
}

namespace
{

// The whole value, or an error naming the line.
template <typename T> T number(const std::string& where, const std::string& key, const std::string& value, int base)
{
    errno = 0;
    char* end = nullptr;
    T v{};
    if constexpr (std::is_floating_point_v<T>)
        v = std::strtod(value.c_str(), &end);
    else
        v = static_cast<T>(std::strtoull(value.c_str(), &end, base));
    // An empty value would convert to 0, and strtoull wraps a negative number to a huge one, so
    // both are refused by hand. Anything left over, such as the x of 12x, shows at end.
    if (value.empty() || value[0] == '-' || value[0] == ' ' || *end != '\0' || errno != 0)
        throw std::runtime_error(where + "a number after " + key + ", got \"" + value + "\"");
    return v;
}

} // namespace

TrackData parseTrackData(const std::string& text)
{
    TrackData d;
    std::istringstream in(text);
    int lineNumber = 0;
    unsigned seen = 0;
    const char* keys[] = {"tune", "frames", "fade_out", "start", "gain"};
    for (std::string line; std::getline(in, line);)
    {
        std::string where = "line " + std::to_string(++lineNumber) + ": expected ";
        std::size_t space = line.find(' ');
        std::string key = line.substr(0, space);
        std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "tune")
            d.tune = number<uint64_t>(where, key, value, 16);
        else if (key == "frames")
            d.mastering.frames = number<long>(where, key, value, 10);
        else if (key == "fade_out")
            d.mastering.fadeOut = static_cast<int>(number<long>(where, key, value, 10));
        else if (key == "start")
            d.mastering.start = number<long>(where, key, value, 10);
        else if (key == "gain")
            d.mastering.gain = number<double>(where, key, value, 10);
        else
            throw std::runtime_error(where + "tune, frames, fade_out, start or gain, got \"" + key + "\"");
        // A repeated key sets the same bit again and its last value stands; all five keys make 31.
        seen |= 1u << (std::find(std::begin(keys), std::end(keys), key) - std::begin(keys));
    }
    for (unsigned k = 0; k < 5; ++k)
        if (!(seen & (1u << k)))
            throw std::runtime_error(std::string("no ") + keys[k] + " line");
    const Mastering& m = d.mastering;
    if (m.frames <= 0 || m.frames > (1L << 30))
        throw std::runtime_error("frames out of range: " + std::to_string(m.frames));
    if (m.fadeOut < 0 || m.fadeOut > m.frames)
        throw std::runtime_error("fade_out beyond the track: " + std::to_string(m.fadeOut));
    if (m.start > static_cast<long>(sound::trackSampleRate))
        throw std::runtime_error("start later than a second: " + std::to_string(m.start));
    // Negated so that a NaN, which strtod accepts, fails too.
    if (!(m.gain > 0) || !std::isfinite(m.gain))
        throw std::runtime_error("gain not above 0");
    return d;
}

Engine::Engine(const uint8_t* sid, std::size_t size, const TrackData& data)
    : m_emulation(sid, size), m_master(data.mastering), m_frames(data.mastering.frames),
      m_raw(static_cast<std::size_t>(kChunk) * 2)
{
    if (tuneHash(sid, size) != data.tune)
        throw std::runtime_error("the mastering data is another tune's");
    // The skipped frames still draw their dither, so the generator stays in step with the stream.
    // The master never sees them and counts from the first kept frame.
    m_emulation.skip(data.mastering.start);
}

long Engine::render(int16_t* out, long frames)
{
    long done = 0;
    // Bounded once, before position() moves: with 300 frames left, a call for 1000 makes 300, and
    // a negative count makes none.
    frames = std::min(std::max(frames, 0L), m_frames - position());
    while (done < frames)
    {
        // m_raw holds kChunk frames, so 2500 go as 1024, 1024 and 452.
        long n = std::min(frames - done, kChunk);
        m_emulation.take(m_raw.data(), n);
        m_master.run(m_raw.data(), n, out + 2 * done);
        done += n;
    }
    return done;
}

} // namespace synth
