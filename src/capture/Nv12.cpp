// RGBA to NV12 in 16-bit fixed point, in loops the compiler vectorises; built once for AVX2 and once for any x86-64.
#include "capture/Nv12.hpp"

extern "C"
{
#include <libavutil/frame.h>
}

#include <cmath>

namespace
{
constexpr int shift = 16;

constexpr std::int32_t fixed(double value)
{
    return static_cast<std::int32_t>(value * (1 << shift) + (value < 0 ? -0.5 : 0.5));
}

// BT.709 in the TV range: luma 16 to 235, chroma 16 to 240 about 128.
constexpr double kr = 0.2126;
constexpr double kb = 0.0722;
constexpr double kg = 1.0 - kr - kb;
constexpr std::int32_t yr = fixed(kr * 219.0 / 255.0);
constexpr std::int32_t yg = fixed(kg * 219.0 / 255.0);
constexpr std::int32_t yb = fixed(kb * 219.0 / 255.0);
constexpr std::int32_t ur = fixed(-kr / (2.0 * (1.0 - kb)) * 224.0 / 255.0);
constexpr std::int32_t ug = fixed(-kg / (2.0 * (1.0 - kb)) * 224.0 / 255.0);
constexpr std::int32_t ub = fixed(0.5 * 224.0 / 255.0);
constexpr std::int32_t vr = fixed(0.5 * 224.0 / 255.0);
constexpr std::int32_t vg = fixed(-kg / (2.0 * (1.0 - kr)) * 224.0 / 255.0);
constexpr std::int32_t vb = fixed(-kb / (2.0 * (1.0 - kr)) * 224.0 / 255.0);
constexpr std::int32_t lumaOffset = (16 << shift) + (1 << (shift - 1));
// Chroma is formed from eight pixels' sum ([1 2 1] across, two rows): three more bits to round away.
constexpr std::int32_t chromaOffset = (128 << (shift + 3)) + (1 << (shift + 2));

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VIMBRA_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VIMBRA_CLONES
#endif

VIMBRA_CLONES
void lumaRow(const std::uint8_t* __restrict rgba, std::uint8_t* __restrict luma, int width)
{
    for (int x = 0; x < width; ++x)
    {
        const std::int32_t r = rgba[4 * x], g = rgba[4 * x + 1], b = rgba[4 * x + 2];
        luma[x] = static_cast<std::uint8_t>((yr * r + yg * g + yb * b + lumaOffset) >> shift);
    }
}

// Chroma sample k of two picture rows, sited on pixel 2k with its neighbours weighted a quarter each.
inline void chromaAt(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* chroma, int k, int left)
{
    const int middle = 2 * k;
    const int right = 2 * k + 1;
    std::int32_t sum[3];
    for (int c = 0; c < 3; ++c)
        sum[c] = top[4 * left + c] + 2 * top[4 * middle + c] + top[4 * right + c] + bottom[4 * left + c] +
                 2 * bottom[4 * middle + c] + bottom[4 * right + c];
    chroma[2 * k] = static_cast<std::uint8_t>((ur * sum[0] + ug * sum[1] + ub * sum[2] + chromaOffset) >> (shift + 3));
    chroma[2 * k + 1] =
        static_cast<std::uint8_t>((vr * sum[0] + vg * sum[1] + vb * sum[2] + chromaOffset) >> (shift + 3));
}

VIMBRA_CLONES
void chromaRow(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom,
               std::uint8_t* __restrict chroma, int width)
{
    // The first sample has no left neighbour: the edge pixel stands in for it.
    chromaAt(top, bottom, chroma, 0, 0);
    for (int k = 1; k < width / 2; ++k)
        chromaAt(top, bottom, chroma, k, 2 * k - 1);
}
} // namespace

void capture::rgbaToNv12(const std::uint8_t* rgba, int stride, int width, int height, AVFrame& picture)
{
    // Row y of the picture, counted from the top.
    const auto row = [&](int y) { return rgba + static_cast<std::ptrdiff_t>(height - 1 - y) * stride; };
    for (int y = 0; y < height; ++y)
        lumaRow(row(y), picture.data[0] + static_cast<std::ptrdiff_t>(y) * picture.linesize[0], width);
    for (int y = 0; y + 1 < height; y += 2)
        chromaRow(row(y), row(y + 1), picture.data[1] + static_cast<std::ptrdiff_t>(y / 2) * picture.linesize[1],
                  width);
}
