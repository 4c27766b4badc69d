// Wraps the assembled player in a PSID, plays it through libsidplayfp's reSIDfp and writes the FLAC.
#include <sidplayfp/SidConfig.h>
#include <sidplayfp/SidInfo.h>
#include <sidplayfp/SidTune.h>
#include <sidplayfp/builders/residfp.h>
#include <sidplayfp/sidplayfp.h>

#include <FLAC++/encoder.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// The engine, the DC blocker and the FLAC header all take the rate from here, and main also uses
// it as a length: kRate frames are one second, kRate / 2 half a second.
constexpr unsigned kRate = 44100;
constexpr uint16_t kLoad = 0x0800; // player.a's origin: init at +0, play at +3
// 10^(-1.5/20) is about 0.8414, so the loudest sample lands near 27570 out of 32767 before the
// fades are applied.
constexpr double kPeak = 0.8414;   // -1.5 dBFS, safely under the -1 dBFS ceiling
constexpr int kFadeIn = 32;        // frames; softens the first edge without hiding the downbeat
// Each output channel is 0.75 of its own side plus 0.25 of the other. The weights add up to 1, so
// the mix can't exceed the louder of its two inputs.
constexpr double kCross = 0.25;    // share of each chip sent to the far side

struct Settings
{
    std::string title, author, released;
    long frames = 0;
    // 2205 frames are 50 ms at 44100 Hz, used when the settings have no fade_out line.
    int fadeOut = 2205;
};

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whole frame counts, the rest of the line after the key, as scorec writes them.
long frameCount(const std::string& where, const std::string& key, const std::string& value)
{
    // Parsing must consume the whole value, so "882000" passes while "882000 ", "+5" and an empty
    // value are refused. The upper limit is that of int because fade_out is narrowed to one.
    long frames = -1;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), frames);
    if (value.empty() || end != value.data() + value.size() || error != std::errc() || frames < 0 ||
        frames > std::numeric_limits<int>::max())
        throw std::runtime_error(where + "a whole number of frames after " + key + ", got \"" + value + "\"");
    return frames;
}

// Each line is a key, one space and a value: "title Two Words" gives the key "title" and the value
// "Two Words". A repeated key overwrites the earlier value, and a blank line is an error because
// its empty key matches nothing.
Settings readSettings(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    Settings s;
    int number = 0;
    for (std::string line; std::getline(in, line);)
    {
        std::string where = path + ":" + std::to_string(++number) + ": expected ";
        std::size_t space = line.find(' ');
        std::string key = line.substr(0, space);
        std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "title")
            s.title = value;
        else if (key == "author")
            s.author = value;
        else if (key == "released")
            s.released = value;
        else if (key == "frames")
            s.frames = frameCount(where, key, value);
        else if (key == "fade_out")
            s.fadeOut = static_cast<int>(frameCount(where, key, value));
        else
            throw std::runtime_error(where + "title, author, released, frames or fade_out, got \"" + key + "\"");
    }
    // frameCount lets 0 through, which is fine for fade_out but not for the length. A missing
    // frames line leaves the default 0 and is caught here too.
    if (s.frames <= 0)
        throw std::runtime_error(path + ":" + std::to_string(number) + ": expected a frames line above 0");
    return s;
}

void put16(std::vector<uint8_t>& out, std::size_t at, unsigned value)
{
    out[at] = static_cast<uint8_t>(value >> 8); // PSID header words are big-endian
    out[at + 1] = static_cast<uint8_t>(value & 0xff);
}

// Text over 32 bytes is cut and shorter text relies on the zeros already in the header. The limit
// keeps a long title out of the author field, and released, starting at 0x56, out of the flags at
// 0x76.
void putText(std::vector<uint8_t>& out, std::size_t at, const std::string& text)
{
    for (std::size_t i = 0; i < 32 && i < text.size(); ++i)
        out[at + i] = static_cast<uint8_t>(text[i]);
}

// A version 3 PSID: CIA-timed song, PAL, two 8580s, the second at $D420.
std::vector<uint8_t> makePsid(const std::vector<uint8_t>& code, const Settings& s)
{
    // Fields not set below stay zero. That matters for the load address at 0x08, where zero tells
    // a PSID player to take the address from the first two bytes of the data.
    std::vector<uint8_t> sid(0x7c, 0);
    sid[0] = 'P';
    sid[1] = 'S';
    sid[2] = 'I';
    sid[3] = 'D';
    put16(sid, 0x04, 3);
    put16(sid, 0x06, 0x7c);
    put16(sid, 0x0a, kLoad);
    put16(sid, 0x0c, kLoad + 3);
    put16(sid, 0x0e, 1);
    put16(sid, 0x10, 1);
    sid[0x15] = 1; // song 1 runs from the CIA timer that init sets
    putText(sid, 0x16, s.title);
    putText(sid, 0x36, s.author);
    putText(sid, 0x56, s.released);
    put16(sid, 0x76, 0x04 | 0x20 | 0x80); // PAL, 8580, second chip 8580
    // Four pages from $0400 end at $07FF, directly below the player at kLoad.
    sid[0x78] = 0x04;                     // the driver may live in the screen memory
    sid[0x79] = 0x04;
    sid[0x7a] = 0x42; // second SID at $D420
    // The load address in front of the code is little-endian, unlike the header words: 0x0800 is
    // stored as 00 08.
    sid.push_back(kLoad & 0xff);
    sid.push_back(kLoad >> 8);
    sid.insert(sid.end(), code.begin(), code.end());
    return sid;
}

// Returns interleaved stereo, two shorts per frame. The song and the probe both go through here
// with one configuration, which is what lets a frame position found in one be used in the other.
std::vector<short> play(const std::vector<uint8_t>& psid, long frames)
{
    sidplayfp engine;
    ReSIDfpBuilder builder("vimbra");
    builder.create(engine.info().maxsids());
    if (!builder.getStatus())
        throw std::runtime_error(builder.error());
    builder.filter(true);
    SidConfig cfg = engine.config();
    cfg.frequency = kRate;
    cfg.playback = SidConfig::STEREO;
    cfg.sidEmulation = &builder;
    cfg.samplingMethod = SidConfig::RESAMPLE_INTERPOLATE;
    cfg.fastSampling = false;
    cfg.defaultC64Model = SidConfig::PAL;
    // Forcing both models keeps the machine and chip choice fixed whatever the tune's header asks
    // for.
    cfg.forceC64Model = true;
    cfg.defaultSidModel = SidConfig::MOS8580;
    cfg.forceSidModel = true;
    cfg.powerOnDelay = 0; // the default is random, and we want the same bytes every run
    if (!engine.config(cfg))
        throw std::runtime_error(engine.error());
    SidTune tune(psid.data(), static_cast<uint_least32_t>(psid.size()));
    if (!tune.getStatus())
        throw std::runtime_error(tune.statusString());
    tune.selectSong(1);
    if (!engine.load(&tune))
        throw std::runtime_error(engine.error());
    std::vector<short> pcm(static_cast<std::size_t>(frames) * 2);
    std::size_t done = 0;
    while (done < pcm.size())
    {
        // The engine counts single samples, not frames, so a full chunk of 8192 is 4096 stereo
        // frames. It may return fewer than requested, so the loop advances by what it got; zero
        // has to end it, or it would spin forever.
        uint_least32_t want = static_cast<uint_least32_t>(std::min<std::size_t>(pcm.size() - done, 8192));
        uint_least32_t got = engine.play(pcm.data() + done, want);
        if (got == 0)
            throw std::runtime_error(std::string("emulation stopped: ") + engine.error());
        done += got;
    }
    return pcm;
}

// The player's first tick comes some way into the emulation, after the driver has set up
// the machine (and stepped the volume, which is no note). A probe song, the same player
// whose stream only opens loud noise on its first tick, shows when that tick sounds.
std::vector<uint8_t> probe(const std::vector<uint8_t>& code)
{
    // init starts "lda #<stream : sta ptr : lda #>stream"
    if (code.size() < 12 || code[6] != 0xa9 || code[10] != 0xa9)
        throw std::runtime_error("unexpected player layout");
    // The two entry points take 3 bytes each, so init's code begins at offset 6, and the immediate
    // operands at 7 and 11 are the low and high bytes of the stream address. With 0x34 and 0x12
    // the address is 0x1234, which is offset 0x0a34 in the file.
    std::size_t stream = static_cast<std::size_t>(code[7] | code[11] << 8) - kLoad;
    const uint8_t noise[] = {0x18, 0x0f, 0x01, 0x40, 0x05, 0x00, 0x06, 0xf0, 0x84, 0x81, 0xff};
    // Everything before the stream is kept and the noise goes exactly where the real stream began,
    // so the address inside init still holds and needs no patching.
    std::vector<uint8_t> out(code.begin(), code.begin() + static_cast<long>(stream));
    out.insert(out.end(), std::begin(noise), std::end(noise));
    return out;
}

// Mean squared step between neighbouring left samples. A constant offset adds nothing, while steps
// of 100 give 1e4, the threshold in firstTick. The frame must be at least 1, since the one before
// it is read.
double diffEnergy(const std::vector<short>& pcm, std::size_t frame, std::size_t count)
{
    double sum = 0;
    for (std::size_t f = frame; f < frame + count; ++f)
    {
        double d = pcm[f * 2] - pcm[f * 2 - 2];
        sum += d * d;
    }
    return sum / static_cast<double>(count);
}

// Noise keeps every millisecond busy, the driver's volume step only one.
std::size_t firstTick(const std::vector<short>& pcm)
{
    const std::size_t ms = 44;
    // A candidate needs a step above 30 and then busy sound in both the second and third
    // millisecond after it, so a lone volume step is passed over. The bound keeps the last window
    // inside the buffer.
    for (std::size_t f = 1; f + 3 * ms < pcm.size() / 2; ++f)
        if (std::abs(pcm[f * 2] - pcm[f * 2 - 2]) > 30 && diffEnergy(pcm, f + ms, ms) > 1e4 &&
            diffEnergy(pcm, f + 2 * ms, ms) > 1e4)
            return f;
    throw std::runtime_error("the probe stayed silent");
}

// Reads raw from start to start + frames. The probe render is half a second long, so start stays
// below that, and the extra second in main's song render covers it.
std::vector<double> master(const std::vector<short>& raw, std::size_t start, long frames, int fadeOut)
{
    std::vector<double> out(static_cast<std::size_t>(frames) * 2);
    const double keep = 1.0 - 2.0 * M_PI * 5.0 / kRate; // DC blocker corner at 5 Hz
    for (int ch = 0; ch < 2; ++ch)
    {
        double prevIn = 0, prevOut = 0;
        for (std::size_t f = 0; f < static_cast<std::size_t>(frames); ++f)
        {
            std::size_t i = (start + f) * 2;
            double x = (1 - kCross) * raw[i + ch] + kCross * raw[i + 1 - ch];
            // Starting from the first input makes the first output 0. Starting from 0 would turn
            // the chips' standing DC level into a click.
            if (f == 0)
                prevIn = x;
            prevOut = x - prevIn + keep * prevOut;
            prevIn = x;
            out[f * 2 + ch] = prevOut;
        }
    }
    // The tiny floor avoids dividing by zero on silence, which then simply stays silent. One peak
    // for both channels keeps their balance.
    double peak = 1e-9;
    for (double v : out)
        peak = std::max(peak, std::fabs(v));
    double gain = kPeak * 32767.0 / peak;
    for (std::size_t f = 0; f < static_cast<std::size_t>(frames); ++f)
    {
        double g = gain;
        if (f < kFadeIn)
            g *= static_cast<double>(f) / kFadeIn;
        // Counts down to 0 on the last frame, so the raised cosine ends in exact silence: a fade
        // of 4 gives about 0.85, 0.5, 0.15 and 0. With fadeOut 0 the test never holds and the
        // division is never reached.
        std::size_t left = static_cast<std::size_t>(frames) - 1 - f;
        if (left < static_cast<std::size_t>(fadeOut))
            g *= 0.5 - 0.5 * std::cos(M_PI * left / fadeOut);
        out[f * 2] *= g;
        out[f * 2 + 1] *= g;
    }
    return out;
}

void writeFlac(const std::string& path, const std::vector<double>& pcm)
{
    std::vector<FLAC__int32> samples(pcm.size());
    // The encoder takes 32-bit integers even for 16-bit audio, so values are rounded and held to
    // the 16-bit range here.
    for (std::size_t i = 0; i < pcm.size(); ++i)
        samples[i] = static_cast<FLAC__int32>(std::clamp(std::lround(pcm[i]), -32768L, 32767L));
    FLAC::Encoder::File encoder;
    unsigned frames = static_cast<unsigned>(pcm.size() / 2);
    bool ok = encoder.set_channels(2) && encoder.set_bits_per_sample(16) && encoder.set_sample_rate(kRate) &&
              encoder.set_compression_level(8) && encoder.set_total_samples_estimate(frames);
    if (!ok || encoder.init(path.c_str()) != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        throw std::runtime_error("cannot start the FLAC encoder for " + path);
    // The count is per channel. finish is tested first so that it runs even after a failed encode;
    // it flushes the remaining audio and closes the file.
    ok = encoder.process_interleaved(samples.data(), frames);
    if (!encoder.finish() || !ok)
        throw std::runtime_error("FLAC encoding failed for " + path);
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

// The .sid is written before any rendering, so it remains on disk if a later step fails. Wrong
// usage returns 2, any exception 1.
int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6)
    {
        std::cerr << "usage: sidrender PLAYER.bin SETTINGS OUT.sid OUT.flac [RAW.pcm]\n";
        return 2;
    }
    try
    {
        Settings settings = readSettings(argv[2]);
        std::vector<uint8_t> code = readBytes(argv[1]);
        std::vector<uint8_t> psid = makePsid(code, settings);
        writeBytes(argv[3], psid);
        // The probe is wrapped with the same settings as the song, so both go through the same
        // start-up and its first tick marks the song's frame 0.
        std::size_t start = firstTick(play(makePsid(probe(code), settings), kRate / 2));
        std::vector<short> raw = play(psid, settings.frames + kRate); // a second spare for the start-up
        if (start > kRate / 2)
            throw std::runtime_error("the player took too long to start");
        // The optional dump holds the unmastered render in the machine's own byte order, including
        // the start-up and the spare second.
        if (argc == 6)
            writeBytes(argv[5], std::vector<uint8_t>(reinterpret_cast<uint8_t*>(raw.data()),
                                                     reinterpret_cast<uint8_t*>(raw.data() + raw.size())));
        writeFlac(argv[4], master(raw, start, settings.frames, settings.fadeOut));
        std::cout << argv[4] << ": " << settings.frames << " frames, grid starts " << start
                  << " frames into the emulation\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << "sidrender: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
