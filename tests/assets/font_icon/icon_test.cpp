// Checks the committed icon: size, opacity, background colour and a white, smoothly edged mark; the
// Windows icon file: six sizes of the same picture; and the desktop theme's sizes, the same again.
#include "ShowNumbers.hpp"

#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

const char* const iconPath = VIMBRA_ASSET_DIR "/icon.png";
// The show's dark blue.
const std::array<std::uint8_t, 3>& showBlue = showNumbers().darkBlue;
const sf::Color background(showBlue[0], showBlue[1], showBlue[2]);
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

// ---- the Windows icon file

const char* const icoPath = VIMBRA_ASSET_DIR "/icon.ico";

std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes; i-- > 0;)
        v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    return v;
}

struct IcoEntry
{
    unsigned size;
    unsigned planes, bitCount;
    std::size_t bytes, offset;
};

// Pixels of a 32-bit BITMAPINFOHEADER icon image, top row first; fails the test on a malformed header.
void decodeDib(const std::vector<unsigned char>& file, const IcoEntry& entry, sf::Image& out)
{
    const std::size_t at = entry.offset;
    const unsigned size = entry.size;
    ASSERT_EQ(le(file, at, 4), 40u) << "header size";
    ASSERT_EQ(le(file, at + 4, 4), size);
    ASSERT_EQ(le(file, at + 8, 4), 2 * size) << "height counts the mask too";
    ASSERT_EQ(le(file, at + 12, 2), 1u);
    ASSERT_EQ(le(file, at + 14, 2), 32u);
    ASSERT_EQ(le(file, at + 16, 4), 0u) << "uncompressed";
    const std::size_t maskRow = (size + 31) / 32 * 4;
    ASSERT_EQ(entry.bytes, 40 + 4u * size * size + maskRow * size);
    out.create(size, size);
    for (unsigned row = 0; row < size; ++row)
        for (unsigned x = 0; x < size; ++x)
        {
            const std::size_t p = at + 40 + 4 * (static_cast<std::size_t>(row) * size + x);
            // Rows are stored bottom up, in blue, green, red, alpha order.
            out.setPixel(x, size - 1 - row, sf::Color(file[p + 2], file[p + 1], file[p], file[p + 3]));
        }
    for (std::size_t i = 0; i < maskRow * size; ++i)
        ASSERT_EQ(file[at + 40 + 4u * size * size + i], 0) << "AND mask byte " << i << " hides a pixel";
}

class IcoTest : public IconTest
{
  protected:
    void SetUp() override
    {
        IconTest::SetUp();
        std::ifstream in(icoPath, std::ios::binary);
        ASSERT_TRUE(in) << "cannot open " << icoPath;
        m_file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_GE(m_file.size(), 6u);
        ASSERT_EQ(le(m_file, 0, 2), 0u) << "reserved";
        ASSERT_EQ(le(m_file, 2, 2), 1u) << "type: icon";
        const unsigned count = le(m_file, 4, 2);
        for (unsigned i = 0; i < count; ++i)
        {
            const std::size_t e = 6 + 16 * i;
            const unsigned w = m_file.at(e), h = m_file.at(e + 1);
            ASSERT_EQ(w, h) << "entry " << i << " is square";
            m_entries.push_back({w == 0 ? 256u : w, le(m_file, e + 4, 2), le(m_file, e + 6, 2), le(m_file, e + 8, 4),
                                 le(m_file, e + 12, 4)});
        }
    }

    // The 512 pixel picture averaged over the cell of a smaller one: what that size should show.
    double expectedRed(unsigned size, unsigned x, unsigned y) const
    {
        double sum = 0;
        int n = 0;
        for (unsigned sy = 0; sy < iconSize; ++sy)
        {
            if ((2 * sy + 1) * size < 2 * y * iconSize || (2 * sy + 1) * size >= 2 * (y + 1) * iconSize)
                continue;
            for (unsigned sx = 0; sx < iconSize; ++sx)
                if ((2 * sx + 1) * size >= 2 * x * iconSize && (2 * sx + 1) * size < 2 * (x + 1) * iconSize)
                {
                    sum += m_icon.getPixel(sx, sy).r;
                    ++n;
                }
        }
        return sum / n;
    }

    // Opaque, on the line from the background to white, and close to the large picture averaged down.
    void expectTheLargePicture(const sf::Image& image) const
    {
        const unsigned size = image.getSize().x;
        double totalError = 0;
        for (unsigned y = 0; y < size; ++y)
            for (unsigned x = 0; x < size; ++x)
            {
                const sf::Color c = image.getPixel(x, y);
                ASSERT_EQ(c.a, 255) << x << "," << y;
                const double coverage = c.r / 255.0;
                ASSERT_LE(std::abs(c.b - (background.b + coverage * (255 - background.b))), 1.0) << x << "," << y;
                const double error = std::abs(c.r - expectedRed(size, x, y));
                ASSERT_LE(error, 48.0) << x << "," << y;
                totalError += error;
            }
        EXPECT_LE(totalError / (size * size), 4.0) << "mean difference from the large picture";
    }

    std::vector<unsigned char> m_file;
    std::vector<IcoEntry> m_entries;
};

TEST_F(IcoTest, HoldsSixSizesOf32BitImagesBackToBack)
{
    const unsigned sizes[] = {16, 32, 48, 64, 128, 256};
    ASSERT_EQ(m_entries.size(), std::size(sizes));
    std::size_t next = 6 + 16 * m_entries.size();
    for (std::size_t i = 0; i < m_entries.size(); ++i)
    {
        EXPECT_EQ(m_entries[i].size, sizes[i]);
        EXPECT_EQ(m_entries[i].planes, 1u);
        EXPECT_EQ(m_entries[i].bitCount, 32u);
        EXPECT_EQ(m_entries[i].offset, next) << "entry " << i;
        next = m_entries[i].offset + m_entries[i].bytes;
    }
    EXPECT_EQ(next, m_file.size()) << "the images end the file";
}

TEST_F(IcoTest, EverySizeShowsTheWindowIconsPicture)
{
    for (const IcoEntry& entry : m_entries)
    {
        SCOPED_TRACE(testing::Message() << entry.size << " px");
        sf::Image image;
        const unsigned char pngMagic[] = {0x89, 'P', 'N', 'G'};
        const bool isPng = std::equal(std::begin(pngMagic), std::end(pngMagic), m_file.begin() + entry.offset);
        // The largest is stored as PNG; the others as bitmaps, which older Windows versions require.
        EXPECT_EQ(isPng, entry.size == 256);
        if (isPng)
            ASSERT_TRUE(image.loadFromMemory(&m_file[entry.offset], entry.bytes));
        else
            ASSERT_NO_FATAL_FAILURE(decodeDib(m_file, entry, image));
        ASSERT_EQ(image.getSize(), sf::Vector2u(entry.size, entry.size));

        ASSERT_NO_FATAL_FAILURE(expectTheLargePicture(image));
    }
}

// The desktop's icon theme takes one PNG per size; 512 is the window icon itself.
TEST_F(IcoTest, EveryThemeSizeShowsTheWindowIconsPicture)
{
    for (const unsigned size : {16u, 22u, 24u, 32u, 48u, 64u, 128u, 256u})
    {
        SCOPED_TRACE(testing::Message() << size << " px");
        sf::Image image;
        ASSERT_TRUE(image.loadFromFile(VIMBRA_ASSET_DIR "/hicolor/" + std::to_string(size) + ".png"));
        ASSERT_EQ(image.getSize(), sf::Vector2u(size, size));
        ASSERT_NO_FATAL_FAILURE(expectTheLargePicture(image));
    }
}

} // namespace
