// The show's own numbers (tempo, hand-over, soundtrack length, dark blue, invitation boxes), read from tests/show.json.
#pragma once

#include <array>
#include <cstdint>

struct ShowNumbers
{
    double tempo = 0;    // beats a minute of the soundtrack
    double handOver = 0; // seconds of jingle before the soundtrack starts
    unsigned sampleRate = 0;
    std::uint64_t soundtrackFrames = 0;
    std::array<std::uint8_t, 3> darkBlue{};
    std::array<int, 4> invitationHeading{}; // left, top, width, height in the 800 x 600 view
    std::array<int, 4> invitationHeadingStart{};
    std::array<int, 4> invitationBody{};

    double soundtrackSeconds() const { return static_cast<double>(soundtrackFrames) / sampleRate; }
};

// Read once; a missing or malformed file throws, so a test cannot run on numbers it did not read.
const ShowNumbers& showNumbers();
