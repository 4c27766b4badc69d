// The capture's colour conversion three ways, per frame at three sizes: the GPU pass with its planes read straight
// back or through pixel buffer objects, libyuv's SIMD converter on the CPU, and the two swscale steps it replaced.
#define GL_GLEXT_PROTOTYPES
#include "capture/ColourPass.hpp"
#include "capture/Nv12.hpp"
#include "capture/VideoWriter.hpp"

#include <SFML/Graphics.hpp>
#include <SFML/OpenGL.hpp>

#include <GL/glext.h> // after gl.h
#include <libyuv/convert_from_argb.h>

extern "C"
{
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int warmupFrames = 5;
constexpr int frames = 60;

struct Cost
{
    double wallMs = 0.0;
    double cpuMs = 0.0; // every thread of the process: llvmpipe's included
};

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Median of `frames` runs of each step, after a warm-up.
std::vector<Cost> measure(const std::vector<std::function<void()>>& steps)
{
    std::vector<std::vector<double>> walls(steps.size()), cpus(steps.size());
    for (int i = 0; i < warmupFrames + frames; ++i)
        for (std::size_t s = 0; s < steps.size(); ++s)
        {
            const double wall = wallSeconds();
            const double cpu = cpuSeconds();
            steps[s]();
            if (i >= warmupFrames)
            {
                walls[s].push_back((wallSeconds() - wall) * 1000.0);
                cpus[s].push_back((cpuSeconds() - cpu) * 1000.0);
            }
        }
    std::vector<Cost> costs;
    for (std::size_t s = 0; s < steps.size(); ++s)
    {
        std::sort(walls[s].begin(), walls[s].end());
        std::sort(cpus[s].begin(), cpus[s].end());
        costs.push_back({walls[s][walls[s].size() / 2], cpus[s][cpus[s].size() / 2]});
    }
    return costs;
}

// A frame with the show's kinds of content: flat colour, hard-edged bars of every hue, small light shapes.
void drawFrame(sf::RenderTexture& target, unsigned width, unsigned height)
{
    target.clear(sf::Color(0, 8, 47));
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    for (int i = 0; i < 12; ++i)
    {
        sf::RectangleShape bar(sf::Vector2f(w, h / 60.f));
        bar.setPosition(0.f, h * (0.1f + 0.05f * static_cast<float>(i)));
        bar.setFillColor(sf::Color(static_cast<sf::Uint8>(i * 21), static_cast<sf::Uint8>(255 - i * 20),
                                   static_cast<sf::Uint8>((i * 97) % 256)));
        target.draw(bar);
    }
    for (int i = 0; i < 200; ++i)
    {
        sf::RectangleShape stem(sf::Vector2f(w / 200.f, h / 30.f));
        stem.setPosition(w * static_cast<float>(i) / 200.f, h * 0.8f);
        stem.setFillColor(sf::Color::White);
        target.draw(stem);
    }
    target.display();
    glFinish();
}

void printRow(const char* size, const char* path, const char* stage, const Cost& cost)
{
    std::printf("| %s | %s | %s | %.2f | %.2f |\n", size, path, stage, cost.wallMs, cost.cpuMs);
}

bool benchSize(unsigned width, unsigned height)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    sf::RenderTexture frame;
    capture::ColourPass pass;
    std::string error;
    if (!frame.create(width, height) || !pass.create(width, height, error))
    {
        std::fprintf(stderr, "convert_bench: cannot set up %s: %s\n", size.c_str(), error.c_str());
        return false;
    }
    drawFrame(frame, width, height);
    capture::AvHandle<AVFrame> picture = capture::newPicture(static_cast<int>(width), static_cast<int>(height));
    if (!picture)
        return false;
    const int columns = static_cast<int>((width + 3) / 4);
    const int h = static_cast<int>(height);

    // 1. The pass, then its planes straight into the encoder's picture.
    const auto convertOnGpu = [&]
    {
        pass.convert(frame.getTexture());
        glFinish();
    };
    const auto readPlanes = [&] { pass.readBack(*picture); };
    const auto gpu = measure({convertOnGpu, readPlanes});
    printRow(size.c_str(), "GPU pass", "conversion", gpu[0]);
    printRow(size.c_str(), "GPU pass", "read-back of the planes", gpu[1]);

    // 2. The same planes through two pixel buffer objects, each mapped a frame later, as a real GPU would copy them
    // meanwhile.
    GLuint buffers[2] = {0, 0};
    const std::size_t row = static_cast<std::size_t>(columns) * 4;
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(row) * (h + h / 2);
    pass.convert(frame.getTexture());
    glGenBuffers(2, buffers);
    for (GLuint buffer : buffers)
    {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    }
    int turn = 0;
    const auto readThroughBuffers = [&]
    {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[turn]);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, columns, h + h / 2, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        turn = 1 - turn;
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[turn]);
        const auto* planes = static_cast<const std::uint8_t*>(glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY));
        if (planes)
        {
            for (int y = 0; y < h; ++y)
                std::memcpy(picture->data[0] + y * picture->linesize[0], planes + y * row, row);
            for (int y = 0; y < h / 2; ++y)
                std::memcpy(picture->data[1] + y * picture->linesize[1], planes + (h + y) * row, row);
        }
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    };
    const auto pbo = measure({convertOnGpu, readThroughBuffers});
    glDeleteBuffers(2, buffers);
    printRow(size.c_str(), "GPU pass", "read-back through two PBOs", pbo[1]);

    // 3. RGBA read back, converted on the CPU by libyuv (BT.601: this libyuv has no BT.709 from RGB).
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    frame.setActive(true);
    const auto readRgba = [&]
    {
        frame.setActive(true);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, static_cast<GLsizei>(width), h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    };
    // A negative height walks OpenGL's bottom-up rows from the top.
    const auto convertWithLibyuv = [&]
    {
        libyuv::ABGRToNV12(rgba.data(), static_cast<int>(width) * 4, picture->data[0], picture->linesize[0],
                           picture->data[1], picture->linesize[1], static_cast<int>(width), -h);
    };
    const auto yuv = measure({readRgba, convertWithLibyuv});
    printRow(size.c_str(), "libyuv on the CPU", "read-back of RGBA", yuv[0]);
    printRow(size.c_str(), "libyuv on the CPU", "conversion (one thread)", yuv[1]);

    // 4. The capture's own CPU converter: the GPU pass's arithmetic, exact BT.709, vectorised by the compiler.
    const auto convertWithOurs = [&]
    { capture::rgbaToNv12(rgba.data(), static_cast<int>(width) * 4, static_cast<int>(width), h, *picture); };
    const auto own = measure({convertWithOurs});
    printRow(size.c_str(), "ours on the CPU", "conversion (two halves at once)", own[0]);

    // 5. The two swscale steps the capture used before: RGBA to packed BGR, then to BT.709 4:2:0.
    SwsContext* pack = sws_getContext(static_cast<int>(width), h, AV_PIX_FMT_RGBA, static_cast<int>(width), h,
                                      AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
    SwsContext* scale = sws_getContext(static_cast<int>(width), h, AV_PIX_FMT_BGR24, static_cast<int>(width), h,
                                       AV_PIX_FMT_NV12, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!pack || !scale)
        return false;
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scale, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(width) * height * 3);
    const auto convertWithSwscale = [&]
    {
        const std::uint8_t* in[] = {rgba.data() + static_cast<std::size_t>(h - 1) * width * 4};
        const int inStride[] = {-static_cast<int>(width) * 4};
        std::uint8_t* mid[] = {packed.data()};
        const int midStride[] = {static_cast<int>(width) * 3};
        sws_scale(pack, in, inStride, 0, h, mid, midStride);
        sws_scale(scale, mid, midStride, 0, h, picture->data, picture->linesize);
    };
    const auto sws = measure({convertWithSwscale});
    sws_freeContext(pack);
    sws_freeContext(scale);
    printRow(size.c_str(), "swscale on the CPU (before)", "conversion (two steps)", sws[0]);
    return true;
}
} // namespace

int main()
{
    std::printf("| size | path | stage | wall ms/frame | CPU ms/frame (all threads) |\n|---|---|---|---|---|\n");
    const unsigned sizes[][2] = {{1280, 720}, {1920, 1080}, {3840, 2160}};
    for (const auto& size : sizes)
        if (!benchSize(size[0], size[1]))
            return 1;
    return 0;
}
