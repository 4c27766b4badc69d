// Small FLAC streams made on the spot, SDL's audio driver chosen per test, the disk driver's recording, and
// waiting on the player without timing it.
#pragma once

#include "sound/Sound.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

struct FlacShape
{
    unsigned int channels = 2;
    unsigned int bits = 16;
    unsigned int rate = sound::trackSampleRate;
    bool lengthInHeader = true;
};

// Frames of a fixed pseudo-random pattern that fills the sample width, interleaved.
std::vector<std::int32_t> noise(std::size_t frames, const FlacShape& shape, std::uint32_t seed);

// One value per channel, repeated.
std::vector<std::int32_t> constant(std::size_t frames, const std::vector<std::int32_t>& frame);

// The samples encoded by libFLAC into memory, as a program encoding to a pipe would (no seeking back).
std::vector<unsigned char> encodeFlac(const std::vector<std::int32_t>& samples, const FlacShape& shape);

// Chooses SDL's audio driver for the next device; the disk driver records into file.
void useAudioDriver(const std::string& driver, const std::string& file = "");

// Everything the disk driver wrote, as 16-bit samples.
std::vector<std::int16_t> readRecording(const std::string& file);

// Polls until the condition holds or the deadline passes; the result says which.
template <typename Condition> bool waitFor(Condition condition, std::chrono::seconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
