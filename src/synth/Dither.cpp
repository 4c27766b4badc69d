#include "synth/Dither.hpp"

namespace synth
{

namespace
{

thread_local Dither* current = nullptr;
uint64_t strays = 0;

} // namespace

Dither::Dither(uint64_t seed) : m_state(seed ? seed : 0x9e3779b97f4a7c15ull) // xorshift never leaves 0
{
}

// xorshift64*: the top 31 bits of the product, good in every bit the mixer masks.
int Dither::next()
{
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    ++m_draws;
    return static_cast<int>((m_state * 0x2545f4914f6cdd1dull) >> 33);
}

DitherScope::DitherScope(Dither& dither) : m_outer(current)
{
    current = &dither;
}

DitherScope::~DitherScope()
{
    current = m_outer;
}

uint64_t strayDraws()
{
    return strays;
}

uint64_t tuneHash(const uint8_t* bytes, std::size_t size)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 0x100000001b3ull;
    return h;
}

} // namespace synth

// libsidplayfp's mixer, and nothing else, calls this in place of rand() (see CMakeLists.txt).
extern "C" int vimbra_sid_rand(void)
{
    if (synth::current)
        return synth::current->next();
    ++synth::strays;
    return 0;
}
