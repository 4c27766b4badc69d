// The capture's frame loop: the intro's own scene routines, a frame clock instead of the playing sounds.
#include "capture/Capture.hpp"

#include "app/Intro.hpp"
#include "capture/CaptureTimeline.hpp"
#include "capture/EncodeQueue.hpp"
#include "capture/Progress.hpp"
#include "capture/VideoWriter.hpp"
#include "media/Assets.hpp"
#include "platform/Report.hpp"
#include "scenes/Marks.hpp"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/OpenGL.hpp>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int)
{
    interrupted = 1;
}

// One still per scene: the first frame of the scene at or past a moment that shows it well.
enum class StillClock
{
    FirstFrame,
    Jingle,
    Beat
};

struct StillRule
{
    int state;
    const char* file;
    StillClock clock;
    float mark;
};

constexpr std::array<StillRule, 7> stillRules = {{
    {Question, "1-question.png", StillClock::Jingle, 2.0f},     // "Imbra?" answered "Ja."
    {Refusals, "2-refusals.png", StillClock::Beat, 6.5f},       // "Nope" in full, the answer rising
    {Title, "3-title.png", StillClock::Beat, 44.f},             // title and the whole date line in rainbow
    {Scroller, "4-scroller.png", StillClock::Beat, 50.5f},      // the message on its wave
    {RasterBars, "5-raster-bars.png", StillClock::Beat, 52.8f}, // bars and the broken scroller
    {Greetings, "6-greetings.png", StillClock::FirstFrame, 0.f},
    {Invitation, "7-invitation.png", StillClock::FirstFrame, 0.f},
}};

bool stillDue(const StillRule& rule, const Intro& intro)
{
    switch (rule.clock)
    {
    case StillClock::Jingle: return intro.jingleTime() >= rule.mark;
    case StillClock::Beat: return intro.beatPosition() >= rule.mark;
    default: return true;
    }
}

int fail(const std::string& message)
{
    platform::reportFailure("%s", message.c_str());
    return 1;
}

// SFML's GLX contexts need an X server, and without one it aborts the process, so ask first. The connection
// stays open for the run: a server without -noreset resets when its last client leaves, and would refuse SFML's.
class DisplayHold
{
  public:
    DisplayHold()
    {
        const char* name = std::getenv("DISPLAY");
        if (name && *name)
            m_display = XOpenDisplay(nullptr);
    }
    ~DisplayHold()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    DisplayHold(const DisplayHold&) = delete;
    DisplayHold& operator=(const DisplayHold&) = delete;
    bool available() const { return m_display != nullptr; }

  private:
    Display* m_display = nullptr;
};

bool prepareStillsDir(const std::string& dir, std::string& error)
{
    struct stat info;
    if (stat(dir.c_str(), &info) != 0 && mkdir(dir.c_str(), 0777) != 0)
    {
        error = "cannot create the stills folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || access(dir.c_str(), W_OK) != 0)
    {
        error = "cannot write stills into " + dir;
        return false;
    }
    return true;
}

// Without a device the audio library complains once per call on stderr (and ALSA adds its own lines). A capture
// plays nothing, so stderr is closed while the sounds are made and destroyed; our own failures are reported after.
class QuietStderr
{
  public:
    QuietStderr()
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
        {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStderr()
    {
        std::fflush(stderr);
        if (m_saved >= 0)
        {
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int m_saved = -1;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A track's samples, decoded here rather than taken from the intro's sound buffers: without an audio device a
// buffer cannot even say its own rate, and a capture must not need one.
struct Track
{
    std::vector<sf::Int16> samples;
    unsigned int channels = 0;
    unsigned int rate = 0;
    std::int64_t frames() const { return channels ? static_cast<std::int64_t>(samples.size() / channels) : 0; }
};

bool decodeTrack(const media::Blob& blob, Track& track)
{
    sf::InputSoundFile file;
    if (!file.openFromMemory(blob.data, blob.size))
        return false;
    track.channels = file.getChannelCount();
    track.rate = file.getSampleRate();
    track.samples.resize(static_cast<std::size_t>(file.getSampleCount()));
    return file.read(track.samples.data(), track.samples.size()) == track.samples.size();
}

// Show frames until the invitation has been held, estimated from the tracks for the progress bar only.
std::int64_t estimatedShowFrames(const Track& soundtrack, std::int64_t holdFrames)
{
    const double music = static_cast<double>(soundtrack.frames()) / soundtrack.rate;
    return static_cast<std::int64_t>((static_cast<double>(marks::handOver) + music) * capture::showRate) + 2 +
           holdFrames;
}

class Run
{
  public:
    explicit Run(const capture::Options& options) : m_options(options) {}
    int go();

  private:
    bool setUp(std::string& error);
    bool frame(std::int64_t n, std::string& error);
    void readBack(std::vector<std::uint8_t>& pixels);
    void mixSound(std::int64_t from, std::int64_t to, std::vector<sf::Int16>& sound);
    bool saveStill(const StillRule& rule, std::string& error);
    int abandon(const std::string& message, int status);

    const capture::Options& m_options;
    std::unique_ptr<Intro> m_intro;
    std::unique_ptr<capture::CaptureTimeline> m_timeline;
    sf::RenderTexture m_texture;
    capture::VideoWriter m_writer;
    std::unique_ptr<capture::EncodeQueue> m_queue;
    Track m_jingle;
    Track m_music;
    std::array<bool, stillRules.size()> m_stillTaken{};
    double m_renderSeconds = 0.0;
    double m_readBackSeconds = 0.0;
};

int Run::abandon(const std::string& message, int status)
{
    m_queue.reset();
    m_writer.abandon();
    platform::reportFailure("%s", message.c_str());
    return status;
}

bool Run::setUp(std::string& error)
{
    {
        QuietStderr quiet;
        m_intro = std::make_unique<Intro>();
    }
    const media::Pack& assets = media::assets();
    if (!decodeTrack(assets.jingle, m_jingle) || !decodeTrack(assets.soundtrack, m_music))
    {
        error = "cannot decode the embedded media";
        return false;
    }
    for (const Track* track : {&m_jingle, &m_music})
        if (track->rate != capture::sampleRate || track->channels != capture::channels)
        {
            error = "the embedded tracks are not 44100 Hz stereo";
            return false;
        }
    // As the intro's loading step: a font that fails leaves the show without text, not without a video.
    m_intro->m_font.loadFromMemory(assets.font.data, assets.font.size);
    if (!m_texture.create(static_cast<unsigned>(m_options.width), static_cast<unsigned>(m_options.height)))
    {
        error = "cannot make a " + std::to_string(m_options.width) + "x" + std::to_string(m_options.height) +
                " picture with this OpenGL";
        return false;
    }
    const auto start = m_options.atGiven ? m_options.at : std::chrono::system_clock::now();
    m_timeline = std::make_unique<capture::CaptureTimeline>(capture::sampleRate, m_music.frames(), start);

    // The window's letterbox at the video's size; the scenes draw into the texture on the frame clock.
    sf::View view;
    view.setSize(800.f, 600.f);
    view.setCenter(view.getSize() / 2.f);
    m_intro->m_view = Application::letterboxView(view, m_options.width, m_options.height);
    m_intro->m_target = &m_texture;
    m_intro->m_timeline = m_timeline.get();
    m_queue = std::make_unique<capture::EncodeQueue>(m_writer, m_options.width, m_options.height);
    return true;
}

void Run::mixSound(std::int64_t from, std::int64_t to, std::vector<sf::Int16>& sound)
{
    const std::int64_t channels = capture::channels;
    sound.assign(static_cast<std::size_t>((to - from) * channels), 0);
    for (std::int64_t s = from; s < to; ++s)
    {
        const sf::Int16* source = nullptr;
        const std::int64_t j = m_timeline->jingleSampleAt(s);
        const std::int64_t m = m_timeline->musicSampleAt(s);
        if (j >= 0 && j < m_jingle.frames())
            source = m_jingle.samples.data() + j * channels;
        else if (m >= 0)
            source = m_music.samples.data() + m * channels;
        if (source)
            std::copy(source, source + channels, sound.begin() + (s - from) * channels);
    }
}

bool Run::saveStill(const StillRule& rule, std::string& error)
{
    const std::string path = m_options.stillsDir + "/" + rule.file;
    if (!m_texture.getTexture().copyToImage().saveToFile(path))
    {
        error = "cannot write the still " + path;
        return false;
    }
    return true;
}

void Run::readBack(std::vector<std::uint8_t>& pixels)
{
    pixels.resize(static_cast<std::size_t>(m_options.width) * static_cast<std::size_t>(m_options.height) * 4);
    const auto start = std::chrono::steady_clock::now();
    m_texture.setActive(true);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, m_options.width, m_options.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    m_readBackSeconds += secondsSince(start);
}

bool Run::frame(std::int64_t n, std::string& error)
{
    Intro& intro = *m_intro;
    m_timeline->setFrame(n);
    const int state = intro.m_state;
    int still = -1;
    if (!m_options.stillsDir.empty())
        for (std::size_t i = 0; i < stillRules.size(); ++i)
            if (!m_stillTaken[i] && stillRules[i].state == state && stillDue(stillRules[i], intro))
                still = static_cast<int>(i);

    // Render, then present: the order of the intro's own frame loop.
    const auto start = std::chrono::steady_clock::now();
    intro.render();
    m_texture.display();
    glFinish();
    m_renderSeconds += secondsSince(start);

    capture::EncodeJob job = m_queue->take();
    job.picture = n % (capture::showRate / m_options.fps) == 0;
    if (job.picture)
        readBack(job.pixels);
    if (still >= 0)
    {
        m_stillTaken[static_cast<std::size_t>(still)] = true;
        if (!saveStill(stillRules[static_cast<std::size_t>(still)], error))
            return false;
    }

    // This frame's 1/60 s of sound, known once its render may have handed over.
    mixSound(capture::samplesAtFrame(n, capture::sampleRate), capture::samplesAtFrame(n + 1, capture::sampleRate),
             job.sound);
    if (!m_queue->submit(std::move(job), error))
        return false;

    m_texture.clear(intro.m_background);
    m_texture.setView(intro.m_view);
    return true;
}

int Run::go()
{
    std::string error;
    if (!m_writer.open(m_options.output, m_options.container, m_options.width, m_options.height, m_options.fps,
                       static_cast<int>(capture::sampleRate), static_cast<int>(capture::channels), error))
        return abandon(error, 1);
    if (!m_options.stillsDir.empty() && !prepareStillsDir(m_options.stillsDir, error))
        return abandon(error, 1);
    if (!setUp(error))
        return abandon(error, 1);

    const std::int64_t step = capture::showRate / m_options.fps;
    const std::int64_t holdFrames = std::llround(m_options.holdSeconds * capture::showRate);
    std::int64_t showFrames = estimatedShowFrames(m_music, holdFrames);
    std::int64_t invitationFrame = -1;
    capture::Progress progress(m_options.fps);
    m_texture.clear(sf::Color::Black);
    m_texture.setView(m_intro->m_view);
    std::int64_t rendered = 0;
    while (invitationFrame < 0 || rendered < showFrames || rendered % step != 0)
    {
        if (interrupted)
        {
            progress.end();
            return abandon("interrupted; removed the unfinished " + m_options.output, 130);
        }
        if (!frame(rendered, error))
        {
            progress.end();
            return abandon(error, 1);
        }
        ++rendered;
        // The frame that finds the soundtrack ended still shows the greetings; the invitation follows it.
        if (invitationFrame < 0 && m_intro->m_state == Invitation)
        {
            invitationFrame = rendered;
            showFrames = invitationFrame + holdFrames;
        }
        progress.update(rendered / step, (showFrames + step - 1) / step);
    }
    const bool finished = m_queue->drain(error) && m_writer.finish(error);
    progress.end();
    if (!finished)
        return abandon(error, 1);

    const capture::WriterTimes& writer = m_writer.times();
    const double seconds = progress.elapsed();
    const double video = static_cast<double>(rendered) / capture::showRate;
    std::fprintf(stderr,
                 "vimbra-capture: wrote %s: %lld frames, %.2f s of video in %.2f s, %.2fx real time "
                 "(render %.2f s, read-back %.2f s, conversion %.2f s, encoding %.2f s)\n",
                 m_options.output.c_str(), static_cast<long long>(rendered / step), video, seconds, video / seconds,
                 m_renderSeconds, m_readBackSeconds, writer.conversion, writer.encoding);
    return 0;
}
} // namespace

int capture::runCapture(const Options& options)
{
    const DisplayHold display;
    if (!display.available())
        return fail("needs an X display for OpenGL; where there is none, run it under xvfb-run -a");

    // Capture plays nothing: OpenAL's silent output, unless the user has chosen one.
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    auto run = std::make_unique<Run>(options);
    const int status = run->go();
    {
        // The sounds go with the run, and without a device each one complains once more.
        QuietStderr quiet;
        run.reset();
    }
    return status;
}
