// The capture's text at the video's pixels, on real OpenGL: one glyph's stem measured across, at 1x, 2x and 4x of
// the show's 800 x 600. A glyph rasterised at the size it is shown keeps an anti-aliased edge about one output pixel
// wide; the 800 x 600 glyph magnified by the view widens it with the scale.
#include "capture/CrispText.hpp"

#include "media/Assets.hpp"

#include <SFML/Graphics.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float glyphLeft = 100.f;
constexpr float glyphTop = 100.f;
constexpr unsigned int glyphSize = 30;

// One "H" at (100, 100) in the 800 x 600 view, drawn into a target `scale` times the show's size.
sf::Image drawGlyph(const sf::Font& font, unsigned int scale, bool crisp)
{
    sf::RenderTexture frame;
    EXPECT_TRUE(frame.create(800 * scale, 600 * scale));
    frame.setView(sf::View(sf::FloatRect(0.f, 0.f, 800.f, 600.f)));
    frame.clear(sf::Color::Black);
    sf::Text text("H", font, glyphSize);
    text.setPosition(glyphLeft, glyphTop);
    if (crisp)
        capture::drawCrispText(frame, text);
    else
        frame.draw(text);
    frame.display();
    return frame.getTexture().copyToImage();
}

struct Stems
{
    int edgePixels = 0; // between 10 % and 90 % of white
    int inkPixels = 0;  // above 90 %
    int edges = 0;      // changes from dark to ink or back
    int firstInk = -1;
    double edgeWidth() const { return edges > 0 ? static_cast<double>(edgePixels) / edges : 1e9; }
};

// Across the middle of the H's stems, below its bar.
Stems measureRow(const sf::Image& image, unsigned int scale)
{
    Stems stems;
    const unsigned int y = static_cast<unsigned int>((glyphTop + glyphSize * 0.45f) * static_cast<float>(scale));
    bool inInk = false;
    for (unsigned int x = 0; x < static_cast<unsigned int>(300 * scale); ++x)
    {
        const int level = image.getPixel(x, y).r;
        if (level > 25 && level < 230)
            ++stems.edgePixels;
        if (level >= 230)
        {
            ++stems.inkPixels;
            if (stems.firstInk < 0)
                stems.firstInk = static_cast<int>(x);
        }
        const bool ink = level >= 128;
        if (ink != inInk)
            ++stems.edges;
        inInk = ink;
    }
    return stems;
}

class CrispTextTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const media::Blob& bytes = media::embedded().font;
        ASSERT_TRUE(font.loadFromMemory(bytes.data, bytes.size));
    }
    sf::Font font;
};

TEST_F(CrispTextTest, AtTheShowsOwnSizeEveryPixelIsTheTextsOwn)
{
    const sf::Image plain = drawGlyph(font, 1, false);
    const sf::Image crisp = drawGlyph(font, 1, true);
    ASSERT_EQ(plain.getSize(), crisp.getSize());
    const std::size_t bytes = static_cast<std::size_t>(plain.getSize().x) * plain.getSize().y * 4;
    EXPECT_TRUE(std::equal(plain.getPixelsPtr(), plain.getPixelsPtr() + bytes, crisp.getPixelsPtr()));
}

TEST_F(CrispTextTest, AGlyphsEdgeIsNoWiderLargerAndItsInkInTheSamePlace)
{
    const Stems one = measureRow(drawGlyph(font, 1, true), 1);
    ASSERT_EQ(one.edges, 4) << "the row does not cross the H's two stems";
    for (unsigned int scale : {2u, 4u})
    {
        SCOPED_TRACE("at " + std::to_string(scale) + "x");
        const Stems crisp = measureRow(drawGlyph(font, scale, true), scale);
        const Stems magnified = measureRow(drawGlyph(font, scale, false), scale);
        ASSERT_EQ(crisp.edges, 4);
        // The measure sees the fault: the magnified glyph's edges grow with the scale.
        EXPECT_GT(magnified.edgeWidth(), one.edgeWidth() * 1.5);
        EXPECT_LE(crisp.edgeWidth(), one.edgeWidth());
        // Drawn back at the logical size and place: the stems' ink as wide and as far left as the view puts them,
        // within a pixel of the 1x glyph for each pixel of hinting.
        const double scaled = static_cast<double>(scale);
        EXPECT_NEAR(crisp.inkPixels, one.inkPixels * scaled, 2.0 * scaled);
        EXPECT_NEAR(crisp.firstInk, one.firstInk * scaled, scaled);
    }
}
} // namespace
