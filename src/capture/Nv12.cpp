// RGBA to NV12 in exact integer arithmetic, in loops the compiler vectorises; built once for AVX2 and once for any
// x86-64.
#include "capture/Nv12.hpp"

extern "C"
{
#include <libavutil/frame.h>
}

#include <cstdint>
#include <thread>

namespace
{
// BT.709 in the TV range with its coefficients as the exact decimals they are (Kr 0.2126, Kb 0.0722), so each value
// is a fraction of integers, rounded to nearest as floor((numerator) / divisor) with the half folded in:
//   Y = 16 + 219/255 (Kr R + Kg G + Kb B)          = floor((73 (2126 R + 7152 G + 722 B) + 14025000) / 850000)
//   U = 128 + 224/255 (B - Y') / (2 (1 - Kb))      = floor((14 (9278 B - 2126 R - 7152 G) + 304016865) / 2365890)
//   V = 128 + 224/255 (R - Y') / (2 (1 - Kr))      = floor((14 (7874 R - 7152 G - 722 B) + 258011295) / 2007870)
// Chroma takes the sums of eight pixels ([1 2 1] across, two rows) in place of R, G and B: the 8 is in the divisor.
// (U's and V's divisors are odd, so they never fall on a half; Y's ties round up.)
constexpr std::int32_t yr = 73 * 2126, yg = 73 * 7152, yb = 73 * 722;
constexpr std::int32_t yBias = 14025000, yDivisor = 850000;
constexpr std::int32_t ur = -14 * 2126, ug = -14 * 7152, ub = 14 * 9278;
constexpr std::int32_t uBias = 304016865, uDivisor = 2365890;
constexpr std::int32_t vr = 14 * 7874, vg = -14 * 7152, vb = -14 * 722;
constexpr std::int32_t vBias = 258011295, vDivisor = 2007870;

// The largest numerator each can reach, from 8-bit pixels and chroma sums of at most 8 x 255.
constexpr std::int64_t yMost = (std::int64_t{yr} + yg + yb) * 255 + yBias;
constexpr std::int64_t uMost = std::int64_t{ub} * 2040 + uBias;
constexpr std::int64_t vMost = std::int64_t{vr} * 2040 + vBias;
static_assert(-(std::int64_t{ur} + ug) * 2040 <= uBias && -(std::int64_t{vg} + vb) * 2040 <= vBias,
              "chroma numerators stay at or above 0");

// floor(n / divisor) for 0 <= n <= most: n times the reciprocal rounded up, shifted down, which the compiler
// vectorises as the high halves of 32 x 32-bit products. Exact for every such n: n = q divisor + r gives
// q + (r + n excess / 2^shift) / divisor, and with the rounding's excess that small the fraction stays under one.
template <std::uint32_t divisor, std::uint64_t most, int shift> inline std::int32_t divide(std::int32_t n)
{
    constexpr std::uint64_t one = std::uint64_t{1} << shift;
    constexpr std::uint64_t reciprocal = (one + divisor - 1) / divisor;
    static_assert(reciprocal < (std::uint64_t{1} << 32), "a 32-bit multiplier");
    static_assert(most * (reciprocal * divisor - one) < one, "exact for every numerator up to most");
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) * reciprocal) >> shift);
}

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
        luma[x] = static_cast<std::uint8_t>(divide<yDivisor, yMost, 48>(yr * r + yg * g + yb * b + yBias));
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
    chroma[2 * k] =
        static_cast<std::uint8_t>(divide<uDivisor, uMost, 51>(ur * sum[0] + ug * sum[1] + ub * sum[2] + uBias));
    chroma[2 * k + 1] =
        static_cast<std::uint8_t>(divide<vDivisor, vMost, 50>(vr * sum[0] + vg * sum[1] + vb * sum[2] + vBias));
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
    // Each pair of rows is read for its chroma while it is still in the cache from its luma.
    const auto convertRows = [&](int from, int to)
    {
        for (int y = from; y < to; ++y)
        {
            lumaRow(row(y), picture.data[0] + static_cast<std::ptrdiff_t>(y) * picture.linesize[0], width);
            if (y % 2 == 1)
                chromaRow(row(y - 1), row(y),
                          picture.data[1] + static_cast<std::ptrdiff_t>(y / 2) * picture.linesize[1], width);
        }
    };
    // The frame loop waits for the conversion, so its two halves run at once: pairs of rows stay together.
    const int half = height / 4 * 2;
    std::thread top(convertRows, 0, half);
    convertRows(half, height);
    top.join();
}
