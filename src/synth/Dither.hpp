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

// libsidplayfp's mixer draws its dither once a frame, from vimbra_sid_rand(): the name it is built to call where
// its source says rand(). While a scope lives, that call draws from the scope's generator.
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

// The mixer's draws outside any scope: the emulation runs only inside one, so this stays 0.
uint64_t strayDraws();

// FNV-1a over a tune's bytes: its dither's seed.
uint64_t tuneHash(const uint8_t* bytes, std::size_t size);

} // namespace synth

// What libsidplayfp's mixer calls for its dither: the current scope's next number.
extern "C" int vimbra_sid_rand(void);
