// The capture program's command line: what to make, at which size and rate, and from which moment.
#pragma once

#include "app/Stage.hpp"
#include "sound/Sound.hpp"

#include <chrono>
#include <cstdint>
#include <string>

namespace capture
{

enum class Container
{
    Mp4, // H.264 and AAC, for web players
    Mkv  // H.264 and FLAC, sound kept exact
};

struct Options
{
    int width = 1280;
    int height = 720;
    int fps = 60;
    bool atGiven = false;
    std::chrono::system_clock::time_point at;
    double holdSeconds = 10.0;
    std::string stillsDir; // empty: no stills
    std::string output;
    Container container = Container::Mp4;
};

inline constexpr const char* usage =
    "usage: vimbra-capture [--size WxH] [--fps N] [--at TIME] [--hold SECONDS] [--stills DIR] [--] OUTPUT";

// The show always steps at this rate; a video samples every (showRate / fps)th frame.
inline constexpr int showRate = static_cast<int>(stage::frameRate);
// The sound of a capture: the tracks' own rate and channels, so no sample is resampled.
inline constexpr unsigned int sampleRate = sound::trackSampleRate;
inline constexpr unsigned int channels = 2;

// Fills options from argv; on a bad command line returns false with one line saying what is wrong.
// "--help" sets help and returns true.
bool parseOptions(int argc, char** argv, Options& options, bool& help, std::string& error);

// The years the clock holds, with a whole capture after any moment in them: its 64-bit count of nanoseconds runs
// from 1677-09-21 to 2262-04-11.
inline constexpr int firstYear = 1678;
inline constexpr int lastYear = 2261;

enum class IsoTime
{
    Parsed,
    Malformed,
    OutOfRange // a well-formed time in a year the clock does not hold
};

// ISO 8601 date and time with a zone: 2021-08-14T15:00:00+02:00, ...Z, seconds and their fraction optional.
// `time` is written only when parsed.
IsoTime parseIsoTime(const std::string& text, std::chrono::system_clock::time_point& time);

} // namespace capture
