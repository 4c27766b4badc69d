// The synthesiser's C face as the page uses it, fed damaged tunes and mastering data: it fails with a reason or
// renders what it promises, and never more. An input is a flags byte, the mastering text, a NUL and the tune.
#include "Check.hpp"
#include "synth/Dither.hpp"
#include "synth/Synth.h"

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Flag bit 0: the mastering is made to name the tune it comes with, so a damaged tune gets as far as playing.
constexpr unsigned kMatchTune = 1;
// Frames rendered at most: two of the emulation's pieces, so the fuzzer keeps a pace of its own.
constexpr long kBudget = 2 * 1024;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned flags = data[0];
    const std::uint8_t* rest = data + 1;
    const std::uint8_t* nul = static_cast<const std::uint8_t*>(std::memchr(rest, 0, size - 1));
    const std::size_t masteringSize = nul ? static_cast<std::size_t>(nul - rest) : size - 1;
    std::string mastering(reinterpret_cast<const char*>(rest), masteringSize);
    const std::vector<unsigned char> tune(nul ? nul + 1 : data + size, data + size);
    if (flags & kMatchTune)
    {
        while (!mastering.empty() && mastering.back() == '\n')
            mastering.pop_back();
        char line[40];
        std::snprintf(line, sizeof line, "\ntune %016" PRIx64 "\n", synth::tuneHash(tune.data(), tune.size()));
        mastering += line;
    }

    vimbra_synth* synth = vimbra_synth_create(tune.data(), tune.size(), mastering.data(), mastering.size());
    FUZZ_CHECK(synth != nullptr, "an engine, failed or not");
    const long frames = vimbra_synth_frames(synth);
    if (vimbra_synth_error(synth))
    {
        FUZZ_CHECK(frames == 0, "a failed engine has no length");
        FUZZ_CHECK(std::strlen(vimbra_synth_error(synth)) > 0, "a failure says why");
        FUZZ_CHECK(vimbra_synth_render(synth, nullptr, 0) == -1, "a failed engine renders nothing");
        vimbra_synth_destroy(synth);
        return 0;
    }
    FUZZ_CHECK(frames > 0, "a working engine has a length");
    // Pieces of the sizes the flags choose, each in a buffer of exactly its size.
    const long piece = 1 + static_cast<long>(flags >> 1) * 37;
    long done = 0;
    while (done < std::min(frames, kBudget))
    {
        std::vector<short> out(static_cast<std::size_t>(2 * piece));
        const long got = vimbra_synth_render(synth, out.data(), piece);
        if (got < 0)
        {
            FUZZ_CHECK(vimbra_synth_error(synth) != nullptr, "a failed render says why");
            break;
        }
        FUZZ_CHECK(got == std::min(piece, frames - done), "a piece is whole until the track's end");
        done += got;
    }
    if (done == frames)
    {
        short spare[2];
        FUZZ_CHECK(vimbra_synth_render(synth, spare, 1) == 0, "nothing after the end");
    }
    FUZZ_CHECK(synth::strayDraws() == 0, "no rand() call outside the mixer");
    vimbra_synth_destroy(synth);
    return 0;
}
