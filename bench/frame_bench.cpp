// Benchmarks: CPU cost of one frame per scene at a pinned clock, and media decoding against libFLAC alone.
// Writes a plain-text table to stdout and an SVG chart of frame cost per scene to the path given.
#include "app/Intro.hpp"
#include "media/Assets.hpp"
#include "platform/Memory.hpp"

#include <FLAC/stream_decoder.h>
#include <SFML/OpenGL.hpp>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <string>
#include <vector>

namespace
{
constexpr int warmupFrames = 30;
// The odd count gives medianOf() a true middle block. A scene is timed over 9 x 100 = 900 frames,
// after the 30 untimed ones.
constexpr int blocks = 9;
constexpr int framesPerBlock = 100;
constexpr double frameBudgetMs = 1000.0 / 60.0;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage); // all threads: llvmpipe rasterises on its own
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Playing and then pausing leaves the sound paused rather than stopped, so the offset set last
// holds still and each timed frame draws the same moment.
void pin(sf::Sound& sound, float seconds)
{
    sound.play();
    sound.pause();
    sound.setPlayingOffset(sf::seconds(seconds));
}

struct SceneCase
{
    const char* name;
    int state;
    // Runs once per scene, before the warm-up, whereas the state is set again for each frame.
    std::function<void(Intro&)> pinClock;
};

struct FrameCost
{
    std::string name;
    double cpuMs;
    double wallMs;
    double cpuLowestMs;
    double cpuHighestMs;
};

// Takes a copy, so sorting leaves the caller's order alone. Nine values give index 4, the fifth
// smallest; an even count gives the upper of the two middle ones. The list must not be empty.
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Both sounds are stopped first, so that only the one the scene pins has a position. The scene is
// then drawn untimed until it settles, and timed in blocks whose totals are divided by the frames
// in them.
FrameCost measureScene(Intro& intro, const SceneCase& scene)
{
    intro.m_jingle.stop();
    intro.m_music.stop();
    scene.pinClock(intro);
    // Relies on the order of the state values: Greetings and the states numbered after it get the
    // dark blue, earlier ones black.
    intro.m_background = scene.state >= Greetings ? sf::Color(0, 8, 47) : sf::Color::Black;
    auto frame = [&]
    {
        // Set before each frame, so a change of state during one frame cannot carry into the next
        // and the same scene is measured throughout.
        intro.m_state = scene.state;
        intro.render();
        intro.present();
    };
    for (int i = 0; i < warmupFrames; ++i)
        frame();
    // Blocks of frames, median block: a burst of work elsewhere on the machine moves one block, not the figure.
    std::vector<double> cpuBlocks, wallBlocks;
    for (int block = 0; block < blocks; ++block)
    {
        const double cpu0 = cpuSeconds(), wall0 = wallSeconds();
        for (int i = 0; i < framesPerBlock; ++i)
            frame();
        // Seconds per block become milliseconds per frame: 0.25 s over 100 frames is 2.5 ms.
        cpuBlocks.push_back((cpuSeconds() - cpu0) * 1000.0 / framesPerBlock);
        wallBlocks.push_back((wallSeconds() - wall0) * 1000.0 / framesPerBlock);
    }
    // These are iterators into cpuBlocks. They still point at the extremes in the return below
    // because medianOf() sorts copies.
    const auto [lowest, highest] = std::minmax_element(cpuBlocks.begin(), cpuBlocks.end());
    return {scene.name, medianOf(cpuBlocks), medianOf(wallBlocks), *lowest, *highest};
}

// Turns a beat into a position in the music. At a tempo of 120, beat 40 would be 40 * 60 / 120 =
// 20 seconds.
float secondsAtBeat(float beat)
{
    return beat * 60.f / static_cast<float>(soundtrackTempo);
}

// One intro serves all the scenes, so its window and media are set up once, outside the timing. It
// is destroyed on return, before main() goes on to time the decoding.
std::vector<FrameCost> measureFrames()
{
    Intro intro;
    intro.setTitle("vimbra-invitation benchmark");
    intro.start(false);
    intro.loadJingleAndFont();
    // Has to follow start(), because creating the window sets a frame limit of its own.
    intro.m_window.setFramerateLimit(0); // measure the work, not the pacing sleep
    (void)intro.m_window.setActive(true);
    // glGetString() needs a current OpenGL context, hence the activation just before. The name
    // tells whether the figures come from a software renderer or a GPU.
    std::printf("OpenGL renderer: %s\n\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    // Question is placed on the jingle's clock and the next five on the music's. Invitation pins
    // nothing, so both sounds stay stopped while it is measured.
    const std::vector<SceneCase> scenes = {
        {"Question", Question, [](Intro& in) { pin(in.m_jingle, 2.0f); }},
        {"Refusals", Refusals, [](Intro& in) { pin(in.m_music, secondsAtBeat(3.2f)); }},
        {"Title", Title, [](Intro& in) { pin(in.m_music, secondsAtBeat(40.f)); }},
        {"Scroller", Scroller, [](Intro& in) { pin(in.m_music, secondsAtBeat(50.f)); }},
        {"RasterBars", RasterBars, [](Intro& in) { pin(in.m_music, secondsAtBeat(52.8f)); }},
        {"Greetings", Greetings, [](Intro& in) { pin(in.m_music, secondsAtBeat(54.f)); }},
        {"Invitation", Invitation, [](Intro&) {}},
    };
    std::vector<FrameCost> costs;
    for (const SceneCase& scene : scenes)
        costs.push_back(measureScene(intro, scene));
    return costs;
}

// libFLAC alone: decode into interleaved 16-bit samples, as a sound buffer holds them.
struct FlacSink
{
    const unsigned char* data;
    std::size_t size;
    // Bytes handed to the decoder so far. It never passes size, so the subtraction in readBytes()
    // cannot wrap round.
    std::size_t offset = 0;
    std::vector<std::int16_t> samples;
};

// The byte count comes in as the room in the buffer and goes out as the number copied. With room
// for 8192, a blob of 10000 bytes is delivered as 8192, then 1808, then 0, which ends the stream.
FLAC__StreamDecoderReadStatus readBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* user)
{
    FlacSink& sink = *static_cast<FlacSink*>(user);
    const std::size_t n = std::min(*bytes, sink.size - sink.offset);
    std::memcpy(buffer, sink.data + sink.offset, n);
    sink.offset += n;
    *bytes = n;
    return n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__StreamDecoderWriteStatus writeFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const channels[], void* user)
{
    FlacSink& sink = *static_cast<FlacSink*>(user);
    // libFLAC delivers one array per channel; the inner loop over channels interleaves them, so
    // stereo comes out as left 0, right 0, left 1, right 1. The cast keeps the value whole for
    // streams of up to 16 bits.
    for (unsigned i = 0; i < frame->header.blocksize; ++i)
        for (unsigned c = 0; c < frame->header.channels; ++c)
            sink.samples.push_back(static_cast<std::int16_t>(channels[c][i]));
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC will not initialise a stream decoder without an error callback, so an empty one is
// supplied.
void ignoreError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*)
{
}

std::size_t decodeWithLibFlac(const media::Blob& blob)
{
    FlacSink sink{blob.data, blob.size, 0, {}};
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    // The null callbacks before writeFrame are seek, tell, length and end-of-file, which a single
    // pass from front to back does not need; the one after it is for metadata.
    FLAC__stream_decoder_init_stream(decoder, readBytes, nullptr, nullptr, nullptr, nullptr, writeFrame, nullptr,
                                     ignoreError, &sink);
    FLAC__stream_decoder_process_until_end_of_metadata(decoder);
    // The total is known only once the metadata is read, and counts samples per channel; the
    // factor 2 makes room for stereo. An unknown total is 0, and the vector then grows as it
    // fills.
    sink.samples.reserve(static_cast<std::size_t>(FLAC__stream_decoder_get_total_samples(decoder)) * 2);
    FLAC__stream_decoder_process_until_end_of_stream(decoder);
    FLAC__stream_decoder_delete(decoder);
    return sink.samples.size();
}

// A running total of page faults served without disk access, such as the first touch of fresh
// memory. Callers subtract two readings.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct DecodeCost
{
    double allMediaMs;
    double libFlacMs;
    long allMediaFaults;
    long libFlacFaults;
};

// Both ways, eleven rounds, medians. Whether a round decodes into fresh or reused memory is up to the
// allocator settings in force when it runs.
DecodeCost measureDecoding()
{
    const media::Pack& pack = media::embedded();
    // The intro opens the audio device once, before decoding; keep it open so only decoding is timed.
    const sf::SoundBuffer keepDeviceOpen;
    std::vector<double> all, flacOnly;
    std::vector<double> allFaults, flacFaults;
    for (int round = 0; round < 11; ++round)
    {
        double t0 = cpuSeconds();
        long f0 = minorFaults();
        {
            // The enclosing block ends before the clocks are read again, so freeing the decoded
            // media counts towards the time.
            sf::SoundBuffer music, jingle;
            sf::Font font;
            sf::Image icon;
            music.loadFromMemory(pack.soundtrack.data, pack.soundtrack.size);
            jingle.loadFromMemory(pack.jingle.data, pack.jingle.size);
            font.loadFromMemory(pack.font.data, pack.font.size);
            icon.loadFromMemory(pack.icon.data, pack.icon.size);
        }
        all.push_back((cpuSeconds() - t0) * 1000.0);
        allFaults.push_back(static_cast<double>(minorFaults() - f0));

        t0 = cpuSeconds();
        f0 = minorFaults();
        // Each call frees its samples before it returns, so this side is charged for allocating
        // and freeing as well. It covers the two tracks only, not the font or icon.
        decodeWithLibFlac(pack.soundtrack);
        decodeWithLibFlac(pack.jingle);
        flacOnly.push_back((cpuSeconds() - t0) * 1000.0);
        flacFaults.push_back(static_cast<double>(minorFaults() - f0));
    }
    // With eleven rounds the median is one of the recorded counts, so converting it back to a
    // whole number loses nothing.
    return {medianOf(all), medianOf(flacOnly), static_cast<long>(medianOf(allFaults)),
            static_cast<long>(medianOf(flacFaults))};
}

void printDecoding(const char* heading, const DecodeCost& decode)
{
    std::printf("%s\n  all media: %.1f ms CPU, %ld page faults; libFLAC alone on both tracks: %.1f ms CPU, "
                "%ld page faults; ratio %.2f\n",
                heading, decode.allMediaMs, decode.allMediaFaults, decode.libFlacMs, decode.libFlacFaults,
                decode.allMediaMs / decode.libFlacMs);
}

void writeChart(const std::vector<FrameCost>& costs, const char* path)
{
    // 36 pixels per millisecond. Bars start at x = 110, so the budget ends at 710, where the red
    // line stands, and 2.5 ms falls at 200.
    const double scale = 600.0 / frameBudgetMs; // pixels per millisecond, budget spans the chart
    std::ofstream svg(path);
    svg << std::fixed << std::setprecision(2);
    svg << "<svg xmlns='http://www.w3.org/2000/svg' width='820' height='" << 60 + 30 * costs.size()
        << "' font-family='monospace' font-size='12'>\n<rect width='100%' height='100%' fill='white'/>\n";
    for (std::size_t i = 0; i < costs.size(); ++i)
    {
        const double y = 30 + 30.0 * static_cast<double>(i);
        svg << "<text x='5' y='" << y + 15 << "'>" << costs[i].name << "</text>\n";
        // Bars are not clipped: one over budget runs past the red line, with about 3 ms of room
        // before the picture's edge.
        svg << "<rect x='110' y='" << y << "' width='" << costs[i].cpuMs * scale << "' height='20' fill='#3060c0'/>\n";
        svg << "<text x='" << 115 + costs[i].cpuMs * scale << "' y='" << y + 15 << "'>" << costs[i].cpuMs
            << " ms</text>\n";
    }
    svg << "<line x1='710' y1='20' x2='710' y2='" << 40 + 30 * costs.size()
        << "' stroke='red' stroke-dasharray='4'/>\n<text x='640' y='15' fill='red'>16.7 ms frame budget</text>\n"
        << "<line x1='" << 110 + 2.5 * scale << "' y1='20' x2='" << 110 + 2.5 * scale << "' y2='"
        << 40 + 30 * costs.size() << "' stroke='orange' stroke-dasharray='2'/>\n<text x='" << 115 + 2.5 * scale
        << "' y='" << 50 + 30 * costs.size() << "' fill='orange'>2.5 ms target</text>\n"
        << "<text x='110' y='15'>CPU per frame (render + present)</text>\n</svg>\n";
}
} // namespace

int main(int argc, char** argv)
{
    tuneMemoryAllocator(); // as the intro does first
    const std::vector<FrameCost> costs = measureFrames();
    std::printf("%-12s %12s %14s %12s %10s\n", "scene", "cpu ms/frame", "blocks lo-hi", "wall ms/frame", "% budget");
    double heaviest = 0;
    for (const FrameCost& c : costs)
    {
        std::printf("%-12s %12.3f %6.2f-%-7.2f %12.3f %9.1f%%\n", c.name.c_str(), c.cpuMs, c.cpuLowestMs,
                    c.cpuHighestMs, c.wallMs, 100.0 * c.cpuMs / frameBudgetMs);
        heaviest = std::max(heaviest, c.cpuMs);
    }
    // Start-up: the intro's allocator settings, so every round decodes into fresh memory as the intro does.
    const DecodeCost startup = measureDecoding();
    printDecoding("\ndecoding at start-up (fresh memory, as in the intro):", startup);
    // The same work once freed memory stays with the process: what decoding costs without first touches.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    // glibc returns free memory at the top of the heap once it exceeds this threshold. At 1 GiB it
    // is kept, and the next round finds pages already touched.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // Must come after the start-up measurement, since the allocator settings last for the rest of
    // the process.
    const DecodeCost reused = measureDecoding();
    printDecoding("decoding into reused memory (no first touches):", reused);
    std::printf("heaviest scene: %.3f ms per frame (target 2.5 ms)\n", heaviest);
    if (argc > 1)
        writeChart(costs, argv[1]);
    return 0;
}
