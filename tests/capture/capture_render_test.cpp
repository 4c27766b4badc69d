// The capture's two colour conversions on real OpenGL under X: the GPU pass and the CPU converter agree, and both
// give BT.709 TV-range values, the rows top-down and the chroma sited on the left sample of each pair.
#include "capture/ColourPass.hpp"
#include "capture/Nv12.hpp"
#include "capture/VideoWriter.hpp"

#include "ShowNumbers.hpp"

#include <SFML/Graphics.hpp>
#include <SFML/OpenGL.hpp>

extern "C"
{
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace
{
using Yuv = std::array<int, 3>;

const std::array<std::uint8_t, 3>& showBlue = showNumbers().darkBlue;
const sf::Color darkBlue(showBlue[0], showBlue[1], showBlue[2]);
const sf::Color red(255, 0, 0);

// A picture drawn into a render texture, as the show's frames are, and its planes both ways.
struct Planes
{
    capture::AvHandle<AVFrame> gpu;
    capture::AvHandle<AVFrame> cpu;
};

Planes convertBothWays(const sf::Image& image)
{
    const sf::Vector2u size = image.getSize();
    sf::Texture texture;
    EXPECT_TRUE(texture.loadFromImage(image));
    sf::RenderTexture frame;
    EXPECT_TRUE(frame.create(size.x, size.y));
    frame.clear();
    frame.draw(sf::Sprite(texture), sf::BlendNone);
    frame.display();

    Planes planes{capture::newPicture(static_cast<int>(size.x), static_cast<int>(size.y)),
                  capture::newPicture(static_cast<int>(size.x), static_cast<int>(size.y))};
    capture::ColourPass pass;
    std::string error;
    EXPECT_TRUE(pass.create(size.x, size.y, error)) << error;
    pass.convert(frame.getTexture());
    pass.readBack(*planes.gpu);

    std::vector<std::uint8_t> rgba(size.x * size.y * 4);
    frame.setActive(true);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y), GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    capture::rgbaToNv12(rgba.data(), static_cast<int>(size.x) * 4, static_cast<int>(size.x), static_cast<int>(size.y),
                        *planes.cpu);
    return planes;
}

Yuv at(const AVFrame& picture, int x, int y)
{
    const std::uint8_t* chroma = picture.data[1] + (y / 2) * picture.linesize[1] + (x / 2) * 2;
    return {picture.data[0][y * picture.linesize[0] + x], chroma[0], chroma[1]};
}

sf::Image filled(unsigned width, unsigned height, sf::Color colour)
{
    sf::Image image;
    image.create(width, height, colour);
    return image;
}

void fillRect(sf::Image& image, unsigned left, unsigned top, unsigned width, unsigned height, sf::Color colour)
{
    for (unsigned y = top; y < top + height; ++y)
        for (unsigned x = left; x < left + width; ++x)
            image.setPixel(x, y, colour);
}

TEST(CaptureColours, FlatColoursTakeTheirBt709TvRangeValuesOnBothPaths)
{
    // Quadrants of known colour; the top-left one marks which way up the rows come.
    sf::Image image = filled(64, 32, sf::Color::Black);
    fillRect(image, 0, 0, 32, 16, darkBlue);
    fillRect(image, 32, 0, 32, 16, sf::Color::White);
    fillRect(image, 32, 16, 32, 16, red);
    const Planes planes = convertBothWays(image);
    const struct
    {
        int x, y;
        Yuv expected;
    } cases[] = {
        {8, 4, {24, 146, 123}},   // the greetings' dark blue
        {40, 4, {235, 128, 128}}, // white
        {8, 24, {16, 128, 128}},  // black
        {40, 24, {63, 102, 240}}, // red
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(at(*planes.gpu, c.x, c.y), c.expected) << "GPU pass at " << c.x << ", " << c.y;
        EXPECT_EQ(at(*planes.cpu, c.x, c.y), c.expected) << "CPU converter at " << c.x << ", " << c.y;
    }
}

TEST(CaptureColours, ChromaSitsOnTheLeftSampleOfEachPairAndBetweenTheRows)
{
    // One red column on black: at an odd x it lies between two chroma samples and reaches both equally (a box
    // filter would give it all to one); at an even x it is a sample's own, and the next sample does not see it.
    for (const unsigned column : {5u, 8u})
    {
        sf::Image image = filled(16, 8, sf::Color::Black);
        fillRect(image, column, 0, 1, 8, red);
        const Planes planes = convertBothWays(image);
        for (const AVFrame* picture : {planes.gpu.get(), planes.cpu.get()})
        {
            const int v = at(*picture, static_cast<int>(column & ~1u), 2)[2];
            const int next = at(*picture, static_cast<int>(column & ~1u) + 2, 2)[2];
            if (column % 2)
            {
                EXPECT_EQ(v, next) << "column " << column;
                EXPECT_EQ(v, 128 + 28) << "a quarter of red's 112 above the middle";
            }
            else
            {
                EXPECT_EQ(v, 128 + 56) << "half of red's 112 above the middle";
                EXPECT_EQ(next, 128) << "column " << column;
            }
        }
    }
    // One red row at y 3: half of the chroma row over rows 2 and 3, nothing in the rows' pairs beside it.
    sf::Image image = filled(16, 8, sf::Color::Black);
    fillRect(image, 0, 3, 16, 1, red);
    const Planes planes = convertBothWays(image);
    for (const AVFrame* picture : {planes.gpu.get(), planes.cpu.get()})
    {
        EXPECT_EQ(at(*picture, 4, 2)[2], 128 + 56);
        EXPECT_EQ(at(*picture, 4, 0)[2], 128);
        EXPECT_EQ(at(*picture, 4, 4)[2], 128);
    }
}

TEST(CaptureColours, TheTwoPathsAgreeOnEverySampleOfAnyPicture)
{
    // Noise at a width that is not a multiple of four: every rounding, every edge, the padding of the last texel.
    for (const sf::Vector2u size : {sf::Vector2u(64, 48), sf::Vector2u(66, 34)})
    {
        sf::Image image;
        image.create(size.x, size.y);
        std::srand(7);
        for (unsigned y = 0; y < size.y; ++y)
            for (unsigned x = 0; x < size.x; ++x)
                image.setPixel(x, y,
                               sf::Color(static_cast<sf::Uint8>(std::rand()), static_cast<sf::Uint8>(std::rand()),
                                         static_cast<sf::Uint8>(std::rand())));
        const Planes planes = convertBothWays(image);
        int differing = 0;
        int worst = 0;
        for (int y = 0; y < static_cast<int>(size.y); ++y)
            for (int x = 0; x < static_cast<int>(size.x); ++x)
            {
                const Yuv gpu = at(*planes.gpu, x, y);
                const Yuv cpu = at(*planes.cpu, x, y);
                for (int c = 0; c < 3; ++c)
                {
                    const int d = std::abs(gpu[c] - cpu[c]);
                    differing += d != 0;
                    worst = std::max(worst, d);
                }
            }
        // Single and fixed precision may round a value lying on a half step differently, never more.
        EXPECT_LE(worst, 1) << size.x << "x" << size.y;
        EXPECT_LT(differing, static_cast<int>(size.x * size.y) / 100) << size.x << "x" << size.y;
    }
}
} // namespace
