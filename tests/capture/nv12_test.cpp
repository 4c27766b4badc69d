// The CPU colour converter against BT.709's own definition in exact rational arithmetic: every one of the 16.7
// million flat colours, and noise, where each chroma sample mixes eight different pixels.
#include "capture/Nv12.hpp"
#include "capture/VideoWriter.hpp"

extern "C"
{
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Yuv = std::array<int, 3>;

// p / q rounded to nearest, halves up (p, q > 0).
int nearest(std::int64_t p, std::int64_t q)
{
    return static_cast<int>((2 * p + q) / (2 * q));
}

// The TV-range code values of a colour given as channel sums of `weight` pixels (1 for one pixel, 8 for a chroma
// sample's [1 2 1] over two rows), with Kr 0.2126 and Kb 0.0722 as the exact decimals they are:
//   Y = 16 + 219/255 (Kr R + Kg G + Kb B),  U = 128 + 224/255 (B - Y') / 1.8556,  V = 128 + 224/255 (R - Y') / 1.5748
Yuv bt709(std::int64_t r, std::int64_t g, std::int64_t b, std::int64_t weight)
{
    const std::int64_t luma = 2126 * r + 7152 * g + 722 * b; // Y' x 10000 x weight
    const std::int64_t yq = 255 * 10000 * weight;
    const std::int64_t uq = 255 * 18556 * weight;
    const std::int64_t vq = 255 * 15748 * weight;
    return {nearest(16 * yq + 219 * luma, yq), nearest(128 * uq + 224 * (10000 * b - luma), uq),
            nearest(128 * vq + 224 * (10000 * r - luma), vq)};
}

// RGBA rows bottom-up, as the capture reads them back, of a picture given top-down.
struct Picture
{
    Picture(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4) {}
    std::uint8_t* pixel(int x, int y) { return &rgba[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4]; }
    void set(int x, int y, int r, int g, int b)
    {
        std::uint8_t* p = pixel(x, y);
        p[0] = static_cast<std::uint8_t>(r);
        p[1] = static_cast<std::uint8_t>(g);
        p[2] = static_cast<std::uint8_t>(b);
        p[3] = 255;
    }
    capture::AvHandle<AVFrame> convert()
    {
        capture::AvHandle<AVFrame> out = capture::newPicture(width, height);
        capture::rgbaToNv12(rgba.data(), width * 4, width, height, *out);
        return out;
    }
    int width, height;
    std::vector<std::uint8_t> rgba;
};

int lumaAt(const AVFrame& f, int x, int y)
{
    return f.data[0][y * f.linesize[0] + x];
}

// Chroma sample k of chroma row j.
std::array<int, 2> chromaAt(const AVFrame& f, int k, int j)
{
    const std::uint8_t* c = f.data[1] + j * f.linesize[1] + 2 * k;
    return {c[0], c[1]};
}

// Counts and the first few misses of one plane, so a failure says how many colours and which.
struct Misses
{
    long count = 0;
    std::string examples;
    void note(const char* plane, int r, int g, int b, int got, int want)
    {
        if (count++ < 5)
        {
            std::ostringstream line;
            line << plane << " of " << r << "," << g << "," << b << ": " << got << " instead of " << want << "; ";
            examples += line.str();
        }
    }
};

TEST(CaptureCpuColours, EveryFlatColourRoundsToNearest)
{
    // The 65536 colours of one red value a picture, each a 4x2 block: its chroma sample at x 2 has all eight of
    // its pixels in the block.
    Picture picture(1024, 512);
    Misses y, u, v;
    for (int r = 0; r < 256; ++r)
    {
        // Green down the rows, blue across: one row of blocks written, then copied to its pair.
        for (int g = 0; g < 256; ++g)
        {
            for (int b = 0; b < 256; ++b)
                for (int dx = 0; dx < 4; ++dx)
                    picture.set(4 * b + dx, 2 * g, r, g, b);
            std::copy_n(picture.pixel(0, 2 * g), picture.width * 4, picture.pixel(0, 2 * g + 1));
        }
        const capture::AvHandle<AVFrame> out = picture.convert();
        for (int i = 0; i < 65536; ++i)
        {
            const int g = i >> 8, b = i & 255;
            const Yuv want = bt709(r, g, b, 1);
            const int luma = lumaAt(*out, 4 * (i % 256) + 1, 2 * (i / 256) + 1);
            const std::array<int, 2> chroma = chromaAt(*out, 2 * (i % 256) + 1, i / 256);
            if (luma != want[0])
                y.note("Y", r, g, b, luma, want[0]);
            if (chroma[0] != want[1])
                u.note("U", r, g, b, chroma[0], want[1]);
            if (chroma[1] != want[2])
                v.note("V", r, g, b, chroma[1], want[2]);
        }
    }
    EXPECT_EQ(y.count, 0) << y.examples;
    EXPECT_EQ(u.count, 0) << u.examples;
    EXPECT_EQ(v.count, 0) << v.examples;
}

TEST(CaptureCpuColours, EveryChromaSampleOfNoiseIsItsEightPixelsRoundedToNearest)
{
    // Full-range noise, and noise of the extremes only (every channel 0 or 255), where the sums are largest and
    // smallest; a width that is not a multiple of the vector length.
    for (const bool extremes : {false, true})
    {
        Picture picture(66, 34);
        std::mt19937 random(extremes ? 11 : 7);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
            {
                const auto channel = [&]
                { return extremes ? 255 * static_cast<int>(random() & 1) : static_cast<int>(random() & 255); };
                const int r = channel(), g = channel(), b = channel();
                picture.set(x, y, r, g, b);
            }
        const capture::AvHandle<AVFrame> out = picture.convert();
        Misses misses;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
            {
                const std::uint8_t* p = picture.pixel(x, y);
                const int want = bt709(p[0], p[1], p[2], 1)[0];
                if (lumaAt(*out, x, y) != want)
                    misses.note("Y", p[0], p[1], p[2], lumaAt(*out, x, y), want);
            }
        for (int j = 0; j < picture.height / 2; ++j)
            for (int k = 0; k < picture.width / 2; ++k)
            {
                // Pixel 2k weighted a half, its neighbours a quarter each (the left edge stands in for its own
                // missing neighbour), over rows 2j and 2j + 1.
                std::int64_t sum[3] = {};
                const int columns[3][2] = {{k > 0 ? 2 * k - 1 : 0, 1}, {2 * k, 2}, {2 * k + 1, 1}};
                for (const auto& column : columns)
                    for (int y = 2 * j; y < 2 * j + 2; ++y)
                        for (int c = 0; c < 3; ++c)
                            sum[c] += column[1] * picture.pixel(column[0], y)[c];
                const Yuv want = bt709(sum[0], sum[1], sum[2], 8);
                const std::array<int, 2> got = chromaAt(*out, k, j);
                if (got[0] != want[1])
                    misses.note("U", k, j, 0, got[0], want[1]);
                if (got[1] != want[2])
                    misses.note("V", k, j, 0, got[1], want[2]);
            }
        EXPECT_EQ(misses.count, 0) << (extremes ? "extremes: " : "noise: ") << misses.examples;
    }
}
} // namespace
