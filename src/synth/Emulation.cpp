#include "synth/Emulation.hpp"

#include "synth/Master.hpp"

#include <sidplayfp/SidConfig.h>
#include <sidplayfp/SidInfo.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace synth
{

namespace
{

// libsidplayfp trusts a PSID's data offset and reads past the bytes it was given when the offset lies, and it
// would try its other formats' loaders on anything else: only a PSID or RSID whose offset is one of the format's
// two, with the load address after it, reaches it.
const uint8_t* checkedTune(const uint8_t* sid, std::size_t size)
{
    if (size < 8 || (std::memcmp(sid, "PSID", 4) != 0 && std::memcmp(sid, "RSID", 4) != 0))
        throw std::runtime_error("the tune does not load: no PSID or RSID header");
    const std::size_t offset = static_cast<std::size_t>(sid[6]) << 8 | sid[7];
    if ((offset != 0x76 && offset != 0x7c) || offset + 2 > size)
        throw std::runtime_error("the tune does not load: its header is damaged");
    return sid;
}

} // namespace

Emulation::Emulation(const uint8_t* sid, std::size_t size)
    : m_dither(tuneHash(sid, size)), m_tune(checkedTune(sid, size), static_cast<uint_least32_t>(size)),
      m_builder("vimbra"), m_buffer(static_cast<std::size_t>(kChunk) * 2)
{
    if (!m_tune.getStatus())
        throw std::runtime_error(std::string("the tune does not load: ") + m_tune.statusString());
    m_builder.create(m_player.info().maxsids());
    if (!m_builder.getStatus())
        throw std::runtime_error(m_builder.error());
    m_builder.filter(true);
    SidConfig cfg = m_player.config();
    cfg.frequency = sound::trackSampleRate;
    cfg.playback = SidConfig::STEREO;
    cfg.sidEmulation = &m_builder;
    cfg.samplingMethod = SidConfig::RESAMPLE_INTERPOLATE;
    cfg.fastSampling = false;
    cfg.defaultC64Model = SidConfig::PAL;
    cfg.forceC64Model = true;
    cfg.defaultSidModel = SidConfig::MOS8580;
    cfg.forceSidModel = true;
    cfg.powerOnDelay = 0; // the default is random, and we want the same samples every run
    if (!m_player.config(cfg))
        throw std::runtime_error(m_player.error());
    m_tune.selectSong(1);
    if (!m_player.load(&m_tune))
        throw std::runtime_error(std::string("the tune does not load: ") + m_player.error());
}

void Emulation::refill()
{
    DitherScope scope(m_dither);
    m_at = 0;
    m_end = 0;
    while (m_end < m_buffer.size())
    {
        uint_least32_t got =
            m_player.play(m_buffer.data() + m_end, static_cast<uint_least32_t>(m_buffer.size() - m_end));
        // A halted 6502 stops the player, which still claims the whole count.
        if (got == 0 || !m_player.isPlaying())
            throw std::runtime_error(std::string("the emulation stopped: ") + m_player.error());
        m_end += got;
    }
}

void Emulation::take(short* out, long count)
{
    std::size_t want = static_cast<std::size_t>(count) * 2;
    while (want > 0)
    {
        if (m_at == m_end)
            refill();
        std::size_t n = std::min(want, m_end - m_at);
        if (out)
        {
            std::copy(m_buffer.begin() + static_cast<long>(m_at), m_buffer.begin() + static_cast<long>(m_at + n), out);
            out += n;
        }
        m_at += n;
        want -= n;
    }
}

void Emulation::skip(long count)
{
    take(nullptr, count);
}

} // namespace synth
