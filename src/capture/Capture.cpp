// The capture's frame loop: the intro's own scene routines, a frame clock instead of the playing sounds.
#include "capture/Capture.hpp"

#include "app/Intro.hpp"
#include "app/Stage.hpp"
#include "capture/CaptureTimeline.hpp"
#include "capture/ColourPass.hpp"
#include "capture/CrispText.hpp"
#include "capture/EncodeQueue.hpp"
#include "capture/Nv12.hpp"
#include "capture/PendingFile.hpp"
#include "capture/Progress.hpp"
#include "capture/SoundMix.hpp"
#include "capture/Stills.hpp"
#include "capture/VideoWriter.hpp"
#include "platform/Report.hpp"
#include "scenes/Marks.hpp"
#include "scenes/Toolkit.hpp"
#include "show/FrameStep.hpp"

#include <SFML/OpenGL.hpp>
#include <X11/Xlib.h>

extern "C"
{
#include <libavutil/frame.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int)
{
    interrupted = 1;
}

// An empty message: the failure has been reported where it happened.
int fail(const std::string& message)
{
    if (!message.empty())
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

// The output's folder must take a new file, and the output must not be a folder; nothing is created here.
bool checkOutput(const std::string& output, std::string& error)
{
    struct stat info;
    if (stat(output.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    {
        error = "cannot write " + output + ": it is a folder";
        return false;
    }
    if (access(capture::folderOf(output).c_str(), W_OK | X_OK) != 0)
    {
        error = "cannot write " + output + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// A software OpenGL (Mesa's llvmpipe or softpipe) runs the conversion pass on the CPU at several times the cost of
// converting the read-back there directly; any other renderer gets the pass. (bench/README.md has the figures.)
bool softwareRenderer()
{
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer)
        return true;
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (std::strstr(renderer, name))
            return true;
    return false;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Show frames until the invitation has been held, estimated from the soundtrack for the progress bar only.
std::int64_t estimatedShowFrames(const capture::Track& soundtrack, std::int64_t holdFrames)
{
    const double music = static_cast<double>(soundtrack.frames) / soundtrack.rate;
    return static_cast<std::int64_t>((static_cast<double>(marks::handOver) + music) * capture::showRate) + 2 +
           holdFrames;
}

class Run
{
  public:
    explicit Run(const capture::Options& options) : m_options(options), m_stills(options.stillsDir) {}
    // The status of the run; every failure reported in one line, and whatever the run made removed.
    int go();

  private:
    bool createFiles(std::string& error);
    bool setUp(std::string& error);
    bool frame(std::int64_t n, std::string& error);
    void showFrame();
    bool convert(capture::EncodeJob& job, std::string& error);
    bool complete(std::string& error);
    void summary(std::int64_t rendered, double seconds) const;

    const capture::Options& m_options;
    capture::PendingFile m_video;
    capture::Stills m_stills;
    std::unique_ptr<Intro> m_intro;
    std::unique_ptr<show::FrameStep> m_frame;
    std::function<void()> m_keepPicture; // this frame's read-back, run from its present
    std::unique_ptr<capture::CaptureTimeline> m_timeline;
    sf::RenderTexture m_texture;
    capture::ColourPass m_colours;
    bool m_convertOnGpu = false;
    std::vector<std::uint8_t> m_rgba; // the frame read back, when it is converted on the CPU
    std::unique_ptr<capture::EncodeQueue> m_queue;
    capture::SoundMix m_sound;
    double m_renderSeconds = 0.0;
    double m_conversionSeconds = 0.0;
    double m_readBackSeconds = 0.0;
};

bool Run::createFiles(std::string& error)
{
    if (!m_video.create(m_options.output, m_options.output + ".", ".part", error) || !m_stills.prepare(error))
        return false;
    auto writer = std::make_unique<capture::VideoWriter>();
    if (!writer->open(m_video.path(), m_options.output, m_options.container, m_options.width, m_options.height,
                      m_options.fps, static_cast<int>(capture::sampleRate), static_cast<int>(capture::channels), error))
        return false;
    m_queue = std::make_unique<capture::EncodeQueue>(std::move(writer));
    return true;
}

bool Run::setUp(std::string& error)
{
    // The intro's own loading steps, into its own buffers: this program's are silent, so no device opens.
    m_intro = std::make_unique<Intro>();
    m_intro->loadSoundtrack();
    if (m_intro->m_state != Stopped)
        m_intro->loadJingleAndFont();
    if (m_intro->m_state == Stopped)
        return false; // the loading step has said which track failed
    if (!m_sound.load(m_intro->m_jingleBuffer, m_intro->m_musicBuffer, error))
        return false;
    if (!m_texture.create(static_cast<unsigned>(m_options.width), static_cast<unsigned>(m_options.height)))
    {
        error = "cannot make a " + std::to_string(m_options.width) + "x" + std::to_string(m_options.height) +
                " picture with this OpenGL";
        return false;
    }
    m_texture.setActive(true);
    m_convertOnGpu = !softwareRenderer();
    if (m_convertOnGpu &&
        !m_colours.create(static_cast<unsigned>(m_options.width), static_cast<unsigned>(m_options.height), error))
        return false;
    const auto start = m_options.atGiven ? m_options.at : std::chrono::system_clock::now();
    m_timeline = std::make_unique<capture::CaptureTimeline>(capture::sampleRate, m_sound.music().frames, start);

    // The window's letterbox at the video's size; the scenes draw into the texture on the frame clock.
    sf::View view;
    view.setSize(static_cast<float>(stage::width), static_cast<float>(stage::height));
    view.setCenter(view.getSize() / 2.f);
    m_intro->m_view = Application::letterboxView(view, m_options.width, m_options.height);
    m_intro->m_target = &m_texture;
    // The video's text at the video's pixels, not the window's 800 x 600 glyphs magnified.
    setTextDraw(capture::drawCrispText);
    m_intro->m_timeline = m_timeline.get();
    // The intro's own frame, presented into the texture and finished there; what the frame keeps of it is read
    // back before the present clears the texture for the next one.
    m_frame = std::make_unique<show::FrameStep>(*m_intro, [this] { showFrame(); });
    return true;
}

// The frame's picture for the encoder: its planes converted and read back, or its RGBA read back and converted
// here. A picture the encoder still holds is not written over.
bool Run::convert(capture::EncodeJob& job, std::string& error)
{
    if (!job.picture || !av_frame_is_writable(job.picture.get()))
        job.picture = capture::newPicture(m_options.width, m_options.height);
    if (!job.picture)
    {
        error = "out of memory";
        return false;
    }
    auto start = std::chrono::steady_clock::now();
    if (m_convertOnGpu)
    {
        m_colours.convert(m_texture.getTexture());
        glFinish();
        m_conversionSeconds += secondsSince(start);
        start = std::chrono::steady_clock::now();
        m_colours.readBack(*job.picture);
    }
    else
    {
        m_rgba.resize(static_cast<std::size_t>(m_options.width) * static_cast<std::size_t>(m_options.height) * 4);
        m_texture.setActive(true);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, m_options.width, m_options.height, GL_RGBA, GL_UNSIGNED_BYTE, m_rgba.data());
        m_readBackSeconds += secondsSince(start);
        // Here, in two halves at once, rather than on the encoding thread, where libx264 runs.
        start = std::chrono::steady_clock::now();
        capture::rgbaToNv12(m_rgba.data(), m_options.width * 4, m_options.width, m_options.height, *job.picture);
        m_conversionSeconds += secondsSince(start);
        return true;
    }
    m_readBackSeconds += secondsSince(start);
    return true;
}

void Run::showFrame()
{
    m_texture.display();
    glFinish();
    m_keepPicture();
}

bool Run::frame(std::int64_t n, std::string& error)
{
    Intro& intro = *m_intro;
    m_timeline->setFrame(n);
    const int still = m_stills.due(intro);
    capture::EncodeJob job = m_queue->take();
    job.hasPicture = n % (capture::showRate / m_options.fps) == 0;

    bool kept = true;
    double keepSeconds = 0.0;
    m_keepPicture = [&]
    {
        const auto start = std::chrono::steady_clock::now();
        kept = (!job.hasPicture || convert(job, error)) &&
               (still < 0 || m_stills.save(still, m_texture.getTexture(), error));
        keepSeconds = secondsSince(start);
    };
    const auto start = std::chrono::steady_clock::now();
    m_frame->step(); // the capture runs to its own length
    m_renderSeconds += secondsSince(start) - keepSeconds;
    m_keepPicture = nullptr;
    if (!kept)
        return false;

    // This frame's 1/60 s of sound, known once its render may have handed over.
    m_sound.mix(*m_timeline, capture::samplesAtFrame(n, capture::sampleRate),
                capture::samplesAtFrame(n + 1, capture::sampleRate), job.sound);
    return m_queue->submit(std::move(job), error);
}

// Nothing moves into place before everything is written, and the video first: stills are kept only beside a
// finished video. (A still that cannot move after it is reported; the video is whole and stays.)
bool Run::complete(std::string& error)
{
    return m_queue->finish(error) && m_video.keep(error) && m_stills.keep(error);
}

void Run::summary(std::int64_t rendered, double seconds) const
{
    const capture::WriterTimes& writer = m_queue->times();
    const double video = static_cast<double>(rendered) / capture::showRate;
    const std::int64_t step = capture::showRate / m_options.fps;
    std::fprintf(stderr,
                 "vimbra-capture: wrote %s: %lld frames, %.2f s of video in %.2f s, %.2fx real time "
                 "(render %.2f s, read-back %.2f s, conversion on the %s %.2f s, encoding %.2f s)\n",
                 m_options.output.c_str(), static_cast<long long>(rendered / step), video, seconds, video / seconds,
                 m_renderSeconds, m_readBackSeconds, m_convertOnGpu ? "GPU" : "CPU",
                 m_conversionSeconds + writer.conversion, writer.encoding);
}

int Run::go()
{
    std::string error;
    if (!createFiles(error) || !setUp(error))
        return fail(error);

    const std::int64_t step = capture::showRate / m_options.fps;
    const std::int64_t holdFrames = std::llround(m_options.holdSeconds * capture::showRate);
    std::int64_t showFrames = estimatedShowFrames(m_sound.music(), holdFrames);
    std::int64_t invitationFrame = -1;
    capture::Progress progress(m_options.fps);
    std::int64_t rendered = 0;
    while (invitationFrame < 0 || rendered < showFrames || rendered % step != 0)
    {
        if (interrupted)
        {
            progress.end();
            platform::reportFailure("interrupted; %s was not written", m_options.output.c_str());
            return 130;
        }
        if (!frame(rendered, error))
        {
            progress.end();
            return fail(error);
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
    const bool completed = complete(error);
    progress.end();
    if (!completed)
        return fail(error);
    summary(rendered, progress.elapsed());
    return 0;
}
} // namespace

int capture::runCapture(const Options& options)
{
    // Everything is checked before anything is made: a refused run leaves the disk as it was.
    std::string error;
    if (!checkOutput(options.output, error) || (!options.stillsDir.empty() && !Stills::check(options.stillsDir, error)))
        return fail(error);
    const DisplayHold display;
    if (!display.available())
        return fail("needs an X display for OpenGL; where there is none, run it under xvfb-run -a");

    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    // The run's files go with it: unfinished ones are removed as it ends, whichever way it ends.
    return Run(options).go();
}
