// The mixer's dither, drawn from a generator of ours instead of the C library's, so the desktop's tool and the
// page (glibc's rand() and musl's differ) draw the same numbers, seeded per tune.
#pragma once

#include <cstddef>
#include <cstdint>

namespace synth
{

class Dither
{
  public:
    explicit Dither(uint64_t seed);

    int next(); // 0 .. 2^31 - 1, as rand() returns
    uint64_t draws() const { return m_draws; }

  private:
    uint64_t m_state;
    uint64_t m_draws = 0;
};

// libsidplayfp's mixer calls rand() once a frame; while a scope lives, that call draws from its generator.
class DitherScope
{
  public:
    explicit DitherScope(Dither& dither);
    ~DitherScope();
    DitherScope(const DitherScope&) = delete;
    DitherScope& operator=(const DitherScope&) = delete;

  private:
    Dither* m_outer;
};

// Calls of rand() or srand() outside any scope: nothing but the mixer may call them, so this stays 0.
uint64_t strayDraws();

// FNV-1a over a tune's bytes: its dither's seed.
uint64_t tuneHash(const uint8_t* bytes, std::size_t size);

} // namespace synth
