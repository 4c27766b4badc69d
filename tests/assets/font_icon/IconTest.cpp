// Checks the committed icon: size, opacity, background colour and a white, smoothly edged mark.
#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

const char* const iconPath = VIMBRA_ASSET_DIR "/icon.png";
const sf::Color background(0, 8, 47);
constexpr unsigned iconSize = 512;

class IconTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(m_icon.loadFromFile(iconPath)) << "cannot decode " << iconPath; }

    sf::Image m_icon;
};

TEST_F(IconTest, IsA512SquareAndFullyOpaque)
{
    ASSERT_EQ(m_icon.getSize(), sf::Vector2u(iconSize, iconSize));
    const sf::Uint8* pixels = m_icon.getPixelsPtr();
    for (unsigned i = 0; i < iconSize * iconSize; ++i)
        ASSERT_EQ(pixels[4 * i + 3], 255) << "pixel " << i % iconSize << "," << i / iconSize;
}

TEST_F(IconTest, ShowsAWhiteMarkOnTheBackground)
{
    struct Probe
    {
        unsigned x, y;
        sf::Color expected;
        const char* where;
    };
    const Probe probes[] = {
        {0, 0, background, "top left corner"},      {511, 0, background, "top right corner"},
        {0, 511, background, "bottom left corner"}, {511, 511, background, "bottom right corner"},
        {256, 150, background, "between the arms"}, {256, 460, background, "below the foot"},
        {173, 150, sf::Color::White, "left arm"},   {339, 150, sf::Color::White, "right arm"},
        {256, 400, sf::Color::White, "foot"},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(m_icon.getPixel(probe.x, probe.y), probe.expected) << probe.where;
}

TEST_F(IconTest, BlendsWhiteOntoTheBackgroundWithSmoothEdges)
{
    // Red runs 0..255 from background to white, so it gives the coverage of each pixel.
    unsigned partial = 0;
    for (unsigned y = 0; y < iconSize; ++y)
        for (unsigned x = 0; x < iconSize; ++x)
        {
            const sf::Color c = m_icon.getPixel(x, y);
            const double coverage = c.r / 255.0;
            ASSERT_LE(std::abs(c.g - (background.g + coverage * (255 - background.g))), 1.0) << x << "," << y;
            ASSERT_LE(std::abs(c.b - (background.b + coverage * (255 - background.b))), 1.0) << x << "," << y;
            partial += (c.r > 0 && c.r < 255) ? 1 : 0;
        }
    // Each of the two outer slanted edges crosses 320 rows, leaving a partly covered pixel in each.
    EXPECT_GE(partial, 640u);
}

} // namespace
