// Renders each track named on the command line through the synthesiser's C face, in pieces of every size, and
// compares every sample with the track's FLAC as decoded beforehand into REFERENCE_FOLDER/<track>.pcm (16-bit
// little-endian stereo: the web build has no FLAC decoder); then breaks a tune and a mastering file,
// which must come back as errors rather than abort the module. Prints one line per check; timings go to stderr.
#include "synth/Dither.hpp"
#include "synth/Engine.hpp"
#include "synth/Synth.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<short> reference(const std::string& path)
{
    const std::string bytes = fileBytes(path);
    std::vector<short> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return samples;
}

vimbra_synth* create(const std::string& sid, const std::string& mastering)
{
    return vimbra_synth_create(reinterpret_cast<const unsigned char*>(sid.data()), sid.size(), mastering.data(),
                               mastering.size());
}

void compare(const std::string& folder, const std::string& references, const std::string& name)
{
    std::vector<short> flac = reference(references + "/" + name + ".pcm");
    auto began = std::chrono::steady_clock::now();
    vimbra_synth* synth = create(fileBytes(folder + "/" + name + ".sid"), fileBytes(folder + "/" + name + ".mastering"));
    auto made = std::chrono::steady_clock::now();
    if (vimbra_synth_error(synth))
    {
        std::printf("%s: %s\n", name.c_str(), vimbra_synth_error(synth));
        vimbra_synth_destroy(synth);
        return;
    }
    const long pieces[] = {4096, 128, 1, 1023, 10000, 2048, 441};
    std::vector<short> out(10000 * 2);
    long at = 0, differ = 0, first = -1;
    for (std::size_t call = 0;; ++call)
    {
        long got = vimbra_synth_render(synth, out.data(), pieces[call % std::size(pieces)]);
        if (got <= 0)
            break;
        for (long i = 0; i < got * 2; ++i)
        {
            std::size_t j = static_cast<std::size_t>(at * 2 + i);
            if (j >= flac.size() || out[static_cast<std::size_t>(i)] != flac[j])
            {
                first = first < 0 ? at + i / 2 : first;
                ++differ;
            }
        }
        at += got;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count();
    std::fprintf(stderr, "%s: engine made in %.3f s, %ld frames in %.2f s, %.2fx real time\n", name.c_str(),
                 std::chrono::duration<double>(made - began).count(), at, seconds, at / 44100.0 / seconds);
    std::printf("%s %ld frames of %zu, %ld differ", name.c_str(), at, flac.size() / 2, differ);
    if (first >= 0)
        std::printf(", the first at frame %ld", first);
    std::printf("%s%s\n", vimbra_synth_error(synth) ? ": " : "", vimbra_synth_error(synth) ? vimbra_synth_error(synth) : "");
    vimbra_synth_destroy(synth);
}

// Renders until the engine fails: its error, or that it never did.
void broken(const char* what, const std::string& sid, const std::string& mastering)
{
    vimbra_synth* synth = create(sid, mastering);
    std::vector<short> out(4096 * 2);
    for (int call = 0; call < 100 && !vimbra_synth_error(synth); ++call)
        vimbra_synth_render(synth, out.data(), 4096);
    std::printf("%s: %s\n", what, vimbra_synth_error(synth) ? vimbra_synth_error(synth) : "no error");
    vimbra_synth_destroy(synth);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: synth_check ASSET_FOLDER REFERENCE_FOLDER TRACK...\n");
        return 2;
    }
    for (int i = 3; i < argc; ++i)
        compare(argv[1], argv[2], argv[i]);
    std::printf("strays %llu\n", static_cast<unsigned long long>(synth::strayDraws()));

    std::string sid = fileBytes(std::string(argv[1]) + "/" + argv[3] + ".sid");
    std::string mastering = fileBytes(std::string(argv[1]) + "/" + argv[3] + ".mastering");
    broken("not a tune", std::string(2000, 'x'), mastering);
    std::string jam = sid; // the player's init replaced by JAM, which halts the 6502
    jam.replace(0x7e, 16, std::string(16, '\x02'));
    synth::TrackData data = synth::parseTrackData(mastering);
    data.tune = synth::tuneHash(reinterpret_cast<const uint8_t*>(jam.data()), jam.size());
    broken("halted", jam, synth::formatTrackData(data));
    broken("bad gain", sid, mastering.substr(0, mastering.find("gain")) + "gain none\n");
    return 0;
}
