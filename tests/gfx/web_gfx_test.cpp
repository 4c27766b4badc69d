// The browser backend's glyphs, layout and batching against SFML 2.5.1 itself, for every text the intro shows
// at the size it shows it: the same metrics, page places, bitmaps, vertices and bounds, float for float.
#include "gfx/Crisp.hpp"
#include "gfx/web/Batch.hpp"
#include "gfx/web/Font.hpp"
#include "gfx/web/String.hpp"
#include "gfx/web/Text.hpp"
#include "gfx/web/Time.hpp"
#include "gfx/web/View.hpp"
#include "media/Assets.hpp"
#include "texts/Texts.hpp"

#include <SFML/Graphics.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <locale>
#include <set>
#include <string>
#include <vector>

// sf::Text keeps its vertices to itself; an explicit instantiation may name a private member, so this reads
// them without touching SFML's headers.
template <typename Tag, typename Tag::type member> struct Expose
{
    // Instantiating the template defines this free function, with the member pointer baked in as
    // its result. The Tag parameter carries no data: it only selects which exposed() is meant.
    friend typename Tag::type exposed(Tag) { return member; }
};
// The tag for sf::Text's vertex array. Its type has to match the private member's type exactly, or
// the instantiation below does not compile.
struct TextVertices
{
    using type = sf::VertexArray sf::Text::*;
    // A friend defined inside Expose is found only through its argument's type, so it is declared
    // here too: a call with a TextVertices then finds it.
    friend type exposed(TextVertices);
};
// This line generates the body of exposed(TextVertices). Without it the calls below would compile
// and then fail to link.
template struct Expose<TextVertices, &sf::Text::m_vertices>;

namespace
{
// One text to compare and the character size it is laid out at.
struct Shown
{
    std::wstring text;
    unsigned int size;
};

// Each byte becomes one wchar_t with nothing decoded, so this suits ASCII texts; a UTF-8 sequence
// would come out as several wrong characters. Texts with other characters are taken as wide
// strings from the start.
std::wstring widen(const char* narrow)
{
    return std::wstring(narrow, narrow + std::strlen(narrow));
}

// Every text as a scene draws it, with its size (a letter at a time where the scene draws them so).
std::vector<Shown> shownTexts()
{
    std::vector<Shown> shown;
    for (const char* word : texts::refusals)
        shown.push_back({widen(word), 30});
    shown.push_back({widen(texts::question), 30});
    shown.push_back({widen(texts::answer), 30});
    shown.push_back({widen(texts::answerQuery), 30});
    shown.push_back({texts::titleWord, 30});
    shown.push_back({widen(texts::dateLine), 30});
    shown.push_back({widen(texts::scrollText), 20});
    shown.push_back({widen(texts::greetingsHeading), 40});
    shown.push_back({widen(texts::greetingsBlock), 20});
    shown.push_back({widen(texts::invitationHeading), 40});
    // The invitation holds a %s slot that is filled here in two ways, once with a sample count
    // between the two countdown phrases and once with the phrase for a countdown that is over, so
    // both layouts are compared.
    std::wstring body = texts::inviteText;
    const std::wstring slot = L"%s";
    for (const std::wstring& phrase :
         {widen(texts::countdownBefore) + L"1234567 " + widen(texts::countdownAfter), widen(texts::countdownPast)})
    {
        std::wstring filled = body;
        // The slot has to be in the text: if find returned npos, replace would throw
        // std::out_of_range and fail the test that asked for the list.
        filled.replace(filled.find(slot), slot.size(), phrase);
        shown.push_back({filled, 18});
    }
    shown.push_back({widen(texts::creditLine), 16});
    return shown;
}

// The distinct sizes used in shownTexts. A size added there belongs here too, or the glyph and
// kerning tests will not cover it.
const std::vector<unsigned int> sizes = {16, 18, 20, 30, 40};

// One font of each kind from the embedded bytes; both get the same calls in the same order, so their pages
// fill alike.
class WebGfxTest : public ::testing::Test
{
  protected:
    // The fixture is built anew for each test, so both fonts start with empty pages and no test
    // depends on the glyphs another one loaded. SFML goes on reading the font bytes after loading,
    // so they must outlive m_sfFont.
    void SetUp() override
    {
        const media::Blob& font = media::embedded().font;
        ASSERT_TRUE(m_sfFont.loadFromMemory(font.data, font.size));
        ASSERT_TRUE(m_font.loadFromMemory(font.data, font.size));
    }

    // The page pixels of a glyph's rectangle and its 1-pixel border, from both fonts (the rectangles are
    // compared on their own).
    void expectSameBitmap(const sf::Glyph& expected, unsigned int size, std::uint32_t c)
    {
        // SFML's page lives in a texture, so it is copied back to an image before its pixels can
        // be read; the other font's page is read directly from memory.
        const sf::Image sfPage = m_sfFont.getTexture(size).copyToImage();
        const gfx::Texture& page = m_font.getTexture(size);
        // Pages grow as glyphs arrive, so equal sizes show that both have grown alike. ASSERT
        // leaves only this helper, before pixels are read from pages that do not correspond; the
        // calling test carries on.
        ASSERT_EQ(sfPage.getSize().x, page.getSize().x) << "size " << size;
        ASSERT_EQ(sfPage.getSize().y, page.getSize().y) << "size " << size;
        const sf::IntRect r = expected.textureRect;
        // Blanks take no room on the page.
        if (r.width == 0 || r.height == 0)
            return;
        int differing = 0;
        // The loops run one pixel past the rectangle on each side: with top 10 and height 5, rows
        // 9 to 15 are read. Stray pixels in that border would bleed into the glyph when it is
        // drawn smoothed.
        for (int y = r.top - 1; y < r.top + r.height + 1; ++y)
            for (int x = r.left - 1; x < r.left + r.width + 1; ++x)
            {
                const sf::Color want = sfPage.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
                // Four bytes a pixel, row after row: on a page 128 wide, pixel (2, 3) starts at
                // byte (3 * 128 + 2) * 4 = 1544.
                const std::uint8_t* got =
                    page.getPixelsPtr() + (static_cast<std::size_t>(y) * page.getSize().x + x) * 4;
                if (want.r != got[0] || want.g != got[1] || want.b != got[2] || want.a != got[3])
                    ++differing;
            }
        // Differences are counted and reported once, so a wrong glyph gives one message and not
        // one for each of its pixels.
        EXPECT_EQ(differing, 0) << "U+" << std::hex << c << " at size " << std::dec << size;
    }

    // Compares local bounds, global bounds and then the vertices, all with exact equality and no
    // tolerance. Texture coordinates are part of it, so both fonts must have loaded their glyphs
    // in the same order, or equal layouts would still point at different places on the page.
    void expectSameText(const sf::Text& expected, const gfx::Text& actual, const std::string& what)
    {
        // The bounds have to be asked for first: SFML lays a text out on demand, and this call
        // builds the vertices that are read directly further down. Read before it, they would be
        // empty or those of the previous string.
        const sf::FloatRect sfBounds = expected.getLocalBounds();
        const gfx::FloatRect bounds = actual.getLocalBounds();
        EXPECT_EQ(bounds.left, sfBounds.left) << what;
        EXPECT_EQ(bounds.top, sfBounds.top) << what;
        EXPECT_EQ(bounds.width, sfBounds.width) << what;
        EXPECT_EQ(bounds.height, sfBounds.height) << what;
        const sf::FloatRect sfGlobal = expected.getGlobalBounds();
        const gfx::FloatRect global = actual.getGlobalBounds();
        EXPECT_EQ(global.left, sfGlobal.left) << what;
        EXPECT_EQ(global.top, sfGlobal.top) << what;
        EXPECT_EQ(global.width, sfGlobal.width) << what;
        EXPECT_EQ(global.height, sfGlobal.height) << what;

        // exposed() returns a pointer to the member, and .* applies it to this text, giving the
        // real array and not a copy of the text's state.
        const sf::VertexArray& sfVertices = expected.*exposed(TextVertices());
        const std::vector<gfx::Vertex>& vertices = actual.getVertices();
        // The loop indexes both arrays by the vertex count of one, so unequal counts must stop
        // here.
        ASSERT_EQ(vertices.size(), sfVertices.getVertexCount()) << what;
        int differing = 0;
        for (std::size_t i = 0; i < vertices.size(); ++i)
        {
            const sf::Vertex& want = sfVertices[i];
            const gfx::Vertex& got = vertices[i];
            if (got.position.x != want.position.x || got.position.y != want.position.y ||
                got.texCoords.x != want.texCoords.x || got.texCoords.y != want.texCoords.y ||
                got.color.r != want.color.r || got.color.g != want.color.g || got.color.b != want.color.b ||
                got.color.a != want.color.a)
                ++differing;
        }
        EXPECT_EQ(differing, 0) << what;
    }

    sf::Font m_sfFont;
    gfx::Font m_font;
};

TEST_F(WebGfxTest, GlyphsOfEveryShownCharacterAtEveryShownSizeAreSfmlsOwn)
{
    // A set drops duplicates and fixes one ascending order for both fonts. The letter x and the
    // space are put in by hand, so they are covered whatever the texts contain.
    std::set<std::uint32_t> characters = {U'x', U' '};
    for (const Shown& shown : shownTexts())
        for (const wchar_t c : shown.text)
            characters.insert(static_cast<std::uint32_t>(c));
    // One the font lacks: both must fall back to the same missing-glyph box.
    characters.insert(0x2603);

    for (const unsigned int size : sizes)
    {
        EXPECT_EQ(m_font.getLineSpacing(size), m_sfFont.getLineSpacing(size)) << "size " << size;
        for (const std::uint32_t c : characters)
        {
            // The first request for a glyph gives it its place on the page, so the two fonts are
            // asked in step. Skipping a character for one of them would shift the rectangles of
            // those that follow.
            const sf::Glyph& expected = m_sfFont.getGlyph(c, size, false);
            const gfx::Glyph& actual = m_font.getGlyph(c, size);
            const std::string what = "U+" + std::to_string(c) + " at size " + std::to_string(size);
            EXPECT_EQ(actual.advance, expected.advance) << what;
            EXPECT_EQ(actual.bounds.left, expected.bounds.left) << what;
            EXPECT_EQ(actual.bounds.top, expected.bounds.top) << what;
            EXPECT_EQ(actual.bounds.width, expected.bounds.width) << what;
            EXPECT_EQ(actual.bounds.height, expected.bounds.height) << what;
            EXPECT_EQ(actual.textureRect.left, expected.textureRect.left) << what;
            EXPECT_EQ(actual.textureRect.top, expected.textureRect.top) << what;
            EXPECT_EQ(actual.textureRect.width, expected.textureRect.width) << what;
            EXPECT_EQ(actual.textureRect.height, expected.textureRect.height) << what;
        }
        // Compared once the page is full, so glyphs written early must have survived the page's growth.
        for (const std::uint32_t c : characters)
            expectSameBitmap(m_sfFont.getGlyph(c, size, false), size, c);
        // The white corner rectangles sample.
        const sf::Image sfPage = m_sfFont.getTexture(size).copyToImage();
        // SFML reserves a 2 x 2 white square in the page's corner. Reading 3 x 3 alpha values also
        // checks that it ends where SFML's does. Alpha is the fourth byte of a pixel, hence the +
        // 3.
        for (unsigned int y = 0; y < 3; ++y)
            for (unsigned int x = 0; x < 3; ++x)
                EXPECT_EQ(m_font.getTexture(size).getPixelsPtr()[(y * m_font.getTexture(size).getSize().x + x) * 4 + 3],
                          sfPage.getPixel(x, y).a)
                    << x << "," << y << " size " << size;
    }
}

TEST_F(WebGfxTest, KerningOfEveryShownPairIsSfmls)
{
    // Counts comparisons, not distinct pairs: each adjacent pair counts once for each of the five
    // sizes. The check at the end therefore needs more than 200 adjacent pairs, and keeps the test
    // from passing on an empty list of texts.
    int pairs = 0;
    for (const Shown& shown : shownTexts())
        for (std::size_t i = 1; i < shown.text.size(); ++i)
        {
            const auto first = static_cast<std::uint32_t>(shown.text[i - 1]);
            const auto second = static_cast<std::uint32_t>(shown.text[i]);
            for (const unsigned int size : sizes)
            {
                EXPECT_EQ(m_font.getKerning(first, second, size), m_sfFont.getKerning(first, second, size))
                    << first << " " << second << " size " << size;
                ++pairs;
            }
        }
    EXPECT_GT(pairs, 1000);
}

TEST_F(WebGfxTest, ShownTextsLayOutAsSfmlLaysThemOut)
{
    // Whole texts, and each letter alone as the letter-by-letter scenes draw them, at positions with fractions.
    int index = 0;
    for (const Shown& shown : shownTexts())
    {
        // The whole text comes first, then its letters one by one, newlines and spaces included.
        std::vector<std::wstring> strings = {shown.text};
        for (const wchar_t c : shown.text)
            strings.push_back(std::wstring(1, c));
        // One pair of text objects serves all the strings of an entry, so each new string must
        // also replace the layout left by the one before.
        sf::Text sfText;
        sfText.setCharacterSize(shown.size);
        sfText.setFont(m_sfFont);
        gfx::Text text;
        text.setCharacterSize(shown.size);
        text.setFont(m_font);
        for (const std::wstring& string : strings)
        {
            // x steps through 37 values from 50 to 531.32 and y through 11 from 200 down to 127.5.
            // As 37 and 11 share no factor, a position comes back only after 407 strings.
            const float x = 50.f + 13.37f * static_cast<float>(index % 37);
            const float y = 200.f - 7.25f * static_cast<float>(index % 11);
            // The casts wrap at 256, so the colour keeps changing: index 40 gives red 280 - 256 =
            // 24 and blue 40.
            const sf::Color colour(static_cast<sf::Uint8>(index * 7), 255, static_cast<sf::Uint8>(index), 200);
            sfText.setFillColor(colour);
            sfText.setPosition(x, y);
            sfText.setString(sf::String(string));
            text.setFillColor(gfx::Color(colour.r, colour.g, colour.b, colour.a));
            text.setPosition(x, y);
            text.setString(gfx::String(string));
            expectSameText(sfText, text, std::to_string(index) + " size " + std::to_string(shown.size));
            ++index;
        }
    }
}

TEST_F(WebGfxTest, WhitespaceControlAndMissingCharactersLayOutAsSfml)
{
    // Strings where the layout does more than place one glyph after another: nothing at all,
    // blanks at either end, tabs, empty lines, a trailing newline, a carriage return, a character
    // the font lacks, characters beyond ASCII and pairs that fonts often kern.
    const std::vector<std::wstring> cases = {
        L"",          L" ",     L"   lead", L"trail   ", L"a\tb\t\tc",    L"one\ntwo",
        L"\n\nthird", L"end\n", L"c\r\nr",  L"\u2603?",  L"\u00ed\u2122", L"AV To Wa ff",
    };
    for (const unsigned int size : sizes)
        for (const std::wstring& string : cases)
        {
            // Here string, font and size go through the constructor, while the test above uses the
            // setters.
            sf::Text sfText(sf::String(string), m_sfFont, size);
            gfx::Text text(gfx::String(string), m_font, size);
            sfText.setPosition(0.5f, -3.25f);
            text.setPosition(0.5f, -3.25f);
            // The label gives the string's length, which is not unique: the case with leading
            // blanks and the one of two short lines are both 7 long.
            expectSameText(sfText, text, "case of " + std::to_string(string.size()) + " at " + std::to_string(size));
        }
}

TEST_F(WebGfxTest, ColourChangedAfterLayoutReachesEveryVertex)
{
    sf::Text sfText(sf::String(texts::greetingsHeading), m_sfFont, 40);
    gfx::Text text(gfx::String(texts::greetingsHeading), m_font, 40);
    // This comparison also makes both texts lay themselves out, so the colour below has to reach
    // vertices that already exist. Without it the new colour would simply be picked up by the
    // first layout.
    expectSameText(sfText, text, "before");
    sfText.setFillColor(sf::Color(1, 2, 3, 4));
    text.setFillColor(gfx::Color(1, 2, 3, 4));
    expectSameText(sfText, text, "after");
}

TEST(WebGfxBatch, VerticesLandWhereSfmlsTransformPutsThem)
{
    sf::Font sfFont;
    gfx::Font font;
    const media::Blob& blob = media::embedded().font;
    ASSERT_TRUE(sfFont.loadFromMemory(blob.data, blob.size));
    ASSERT_TRUE(font.loadFromMemory(blob.data, blob.size));

    sf::Text sfText(sf::String("Ja?"), sfFont, 30);
    gfx::Text text(gfx::String("Ja?"), font, 30);
    sfText.setPosition(123.456f, 78.9f);
    text.setPosition(123.456f, 78.9f);
    sf::RectangleShape sfBar(sf::Vector2f(800.f, 10.f));
    gfx::Rectangle bar(gfx::Vector2f(800.f, 10.f));
    sfBar.setPosition(0.f, 333.3f);
    bar.setPosition(0.f, 333.3f);
    bar.setFillColor(gfx::Color(9, 8, 7));

    gfx::Batch batch;
    // Multiplying by the identity is what a draw with default states does. The checks below
    // compare with the text's own transform alone, so the product must not change a single bit.
    batch.addText(text, gfx::Transform::Identity * text.getTransform());
    batch.addRectangle(bar, gfx::Transform::Identity * bar.getTransform());
    const std::vector<gfx::BatchVertex>& vertices = batch.vertices();

    sfText.getLocalBounds(); // SFML lays out on demand
    const sf::VertexArray& sfVertices = sfText.*exposed(TextVertices());
    // The rectangle adds six vertices after the text's, two triangles of three; the second loop
    // relies on that order.
    ASSERT_EQ(vertices.size(), sfVertices.getVertexCount() + 6);
    for (std::size_t i = 0; i < sfVertices.getVertexCount(); ++i)
    {
        // The batch holds positions already transformed, while SFML's vertices are still local to
        // the text, so SFML's own transform is applied to them before comparing.
        const sf::Vector2f want = sfText.getTransform().transformPoint(sfVertices[i].position);
        EXPECT_EQ(vertices[i].x, want.x) << i;
        EXPECT_EQ(vertices[i].y, want.y) << i;
        EXPECT_EQ(vertices[i].u, sfVertices[i].texCoords.x) << i;
    }
    // The bar: two triangles over SFML's corners, sampling the page's white corner.
    std::set<std::pair<float, float>> corners;
    for (std::size_t i = sfVertices.getVertexCount(); i < vertices.size(); ++i)
    {
        corners.insert({vertices[i].x, vertices[i].y});
        // Texture coordinates are in pixels, and (1, 1) is the point where the four texels of the
        // 2 x 2 white square meet. Even a smoothed sample there mixes white with white, so the bar
        // keeps its plain fill colour.
        EXPECT_EQ(vertices[i].u, 1.f);
        EXPECT_EQ(vertices[i].v, 1.f);
        EXPECT_EQ(vertices[i].r, 9);
    }
    // The six vertices share two corners along the diagonal, so as a set they shrink to four, the
    // same four points SFML's shape has. The comparison ignores the order of the corners and how
    // the bar is split.
    std::set<std::pair<float, float>> sfCorners;
    for (std::size_t i = 0; i < sfBar.getPointCount(); ++i)
    {
        const sf::Vector2f p = sfBar.getTransform().transformPoint(sfBar.getPoint(i));
        sfCorners.insert({p.x, p.y});
    }
    EXPECT_EQ(corners, sfCorners);
    // Compares addresses: the batch must refer to the font's own page for size 30, not to a copy
    // or to another size's page.
    EXPECT_EQ(batch.texture(), &font.getTexture(30));
}

TEST(WebGfxBatch, OnlyAPageChangeUnderGlyphsForcesADrawCall)
{
    gfx::Font font;
    const media::Blob& blob = media::embedded().font;
    ASSERT_TRUE(font.loadFromMemory(blob.data, blob.size));
    gfx::Text small(gfx::String("a"), font, 20);
    gfx::Text large(gfx::String("b"), font, 40);
    gfx::Rectangle bar(gfx::Vector2f(10.f, 10.f));

    gfx::Batch batch;
    EXPECT_TRUE(batch.accepts(font.getTexture(20)));
    batch.addRectangle(bar, gfx::Transform());
    // Rectangles alone sample the white corner every page has: any page may join.
    EXPECT_TRUE(batch.accepts(font.getTexture(40)));
    // The first glyphs tie the batch to their page. From here on the page of size 40 is refused,
    // because one draw call samples one texture.
    batch.addText(small, gfx::Transform());
    EXPECT_TRUE(batch.accepts(font.getTexture(20)));
    EXPECT_FALSE(batch.accepts(font.getTexture(40)));
    // Clearing must release the page as well as the vertices, or the batch would go on refusing
    // size 40.
    batch.clear();
    EXPECT_TRUE(batch.empty());
    EXPECT_TRUE(batch.accepts(font.getTexture(40)));
    batch.addText(large, gfx::Transform());
    EXPECT_EQ(batch.texture(), &font.getTexture(40));
}

// The 800 x 600 view letterboxed into a target, as the show's window and the capture letterbox it.
gfx::crisp::PixelGrid letterboxGrid(unsigned int width, unsigned int height)
{
    // The smaller ratio makes the whole view fit. For 1920 x 1080 it is min(2.4, 1.8) = 1.8,
    // giving a box of 1440 x 1080 that starts at x = (1920 - 1440) / 2 = 240.
    const float scale = std::min(static_cast<float>(width) / 800.f, static_cast<float>(height) / 600.f);
    // Adding a half before the cast rounds to the nearest pixel, where the cast alone would cut
    // the fraction off.
    const int boxWidth = static_cast<int>(0.5f + 800.f * scale);
    const int boxHeight = static_cast<int>(0.5f + 600.f * scale);
    // The sizes are made signed before subtracting, so a box wider than the target would give a
    // negative edge and not a huge one. An odd remainder leaves its extra pixel to the right or
    // bottom bar.
    return gfx::crisp::pixelGrid((static_cast<int>(width) - boxWidth) / 2, (static_cast<int>(height) - boxHeight) / 2,
                                 boxWidth, boxHeight, 400.f, 300.f, 800.f, 600.f);
}

TEST(WebGfxBatch, CrispGlyphsLieOnWholePixelsOneTexelEachWhereTheLayoutPutsThem)
{
    gfx::Font font;
    const media::Blob& blob = media::embedded().font;
    ASSERT_TRUE(font.loadFromMemory(blob.data, blob.size));
    // A 1080p and a 4K video, a phone's screen turned, full screen on a laptop at 2x: scales that are no whole
    // number, so the glyph sizes and the pixel grid must both be rounded.
    for (const auto& output : {std::make_pair(1920u, 1080u), std::make_pair(3840u, 2160u), std::make_pair(1170u, 2532u),
                               std::make_pair(2560u, 1600u)})
    {
        const gfx::crisp::PixelGrid grid = letterboxGrid(output.first, output.second);
        SCOPED_TRACE(std::to_string(output.first) + "x" + std::to_string(output.second));
        for (const unsigned int size : sizes)
        {
            gfx::Text text(gfx::String("Imbra? 15:00\nJa."), font, size);
            text.setPosition(123.25f, 78.5f);
            const unsigned int raster = gfx::crisp::rasterSize(size, grid.scale);
            // If the raster size equalled the character size, both batches would use the same page
            // and the comparison would say nothing about crisp text.
            ASSERT_NE(raster, size);
            gfx::Batch plain;
            plain.addText(text, text.getTransform());
            gfx::Batch crisp;
            crisp.addCrispText(text, text.getTransform(), raster, grid);
            // Equal counts let index i stand for the same glyph in both batches below.
            ASSERT_EQ(crisp.vertices().size(), plain.vertices().size());
            EXPECT_EQ(crisp.texture(), &font.getTexture(raster));
            // Six vertices make one glyph: the first is its top left corner and the sixth its
            // bottom right, as in SFML's quads.
            for (std::size_t i = 0; i < crisp.vertices().size(); i += 6)
            {
                const gfx::BatchVertex& topLeft = crisp.vertices()[i];
                const gfx::BatchVertex& bottomRight = crisp.vertices()[i + 5];
                // On the output's pixel grid, each texel of the page on one pixel.
                const float left = static_cast<float>(grid.edgeX) + (topLeft.x - grid.originX) * grid.scale;
                const float top = static_cast<float>(grid.edgeY) + (topLeft.y - grid.originY) * grid.scale;
                EXPECT_NEAR(left, std::round(left), 0.01f) << i;
                EXPECT_NEAR(top, std::round(top), 0.01f) << i;
                // The quad's width in output pixels must equal its width in texels, which holds
                // only if a texel covers exactly one pixel. The small tolerance is for float
                // rounding.
                EXPECT_NEAR((bottomRight.x - topLeft.x) * grid.scale, bottomRight.u - topLeft.u, 0.01f) << i;
                EXPECT_NEAR((bottomRight.y - topLeft.y) * grid.scale, bottomRight.v - topLeft.v, 0.01f) << i;
                // The bitmap (the border aside: a texel each) where the character size's own glyph stands, give
                // or take a pixel of each size's hinting and the half pixel to the grid.
                const float texel = 1.f / grid.scale;
                // In view units: one unit for hinting at the character size, one output pixel for
                // hinting at the raster size, and half a pixel for the grid. At scale 1.8 a texel
                // is about 0.56 units and the limit about 1.83.
                const float near = 1.f + 1.5f * texel;
                // Both quads include a border of one texel, but a texel is one view unit in the
                // plain text and 1 / scale in the crisp one. Each border is taken off in its own
                // measure, so the bitmaps themselves are compared.
                EXPECT_NEAR(topLeft.x + texel, plain.vertices()[i].x + 1.f, near) << i;
                EXPECT_NEAR(topLeft.y + texel, plain.vertices()[i].y + 1.f, near) << i;
                EXPECT_NEAR(bottomRight.x - texel, plain.vertices()[i + 5].x - 1.f, near) << i;
                EXPECT_NEAR(bottomRight.y - texel, plain.vertices()[i + 5].y - 1.f, near) << i;
            }
        }
    }
}

TEST(WebGfxFont, PagesOfSizesNoLongerDrawnAreDroppedSoTurningAgainHoldsNoMore)
{
    gfx::Font font;
    const media::Blob& blob = media::embedded().font;
    ASSERT_TRUE(font.loadFromMemory(blob.data, blob.size));
    // A phone upright and turned: the scenes' sizes at each orientation's scale, for a few seconds each.
    const float upright = letterboxGrid(1170, 2532).scale;
    // Upright the scale is about 1170 / 800 = 1.46 and turned about 1170 / 600 = 1.95, so the two
    // orientations ask for glyphs of different sizes.
    const float turned = letterboxGrid(2532, 1170).scale;
    const std::wstring shown = L"Imbra? Ja. V\u00edmbra 2021-08-14 @ 15:00 CEST";
    // Plays frames as a scene would: all glyphs at all sizes are requested, and then
    // dropUnusedPages is called once, so a page in use is touched before each call.
    auto drawFor = [&](float scale, unsigned int frames)
    {
        for (unsigned int frame = 0; frame < frames; ++frame)
        {
            for (const unsigned int size : sizes)
                for (const wchar_t c : shown)
                    font.getGlyph(static_cast<std::uint32_t>(c), gfx::crisp::rasterSize(size, scale));
            font.dropUnusedPages();
        }
    };
    // Ten frames longer than an unused page is kept, so by the end of a run the pages of the other
    // orientation must be gone.
    const unsigned int settle = gfx::Font::pageKeepFrames + 10;
    drawFor(upright, settle);
    const std::size_t uprightOnly = font.pageBytes();
    drawFor(turned, settle);
    const std::size_t turnedOnly = font.pageBytes();
    EXPECT_GT(turnedOnly, 0u);
    // Each turn must come back to exactly the same number of bytes; a single page left behind in
    // any of the ten rounds breaks the equality.
    for (int turn = 0; turn < 10; ++turn)
    {
        drawFor(upright, settle);
        EXPECT_EQ(font.pageBytes(), uprightOnly) << "turn " << turn;
        drawFor(turned, settle);
        EXPECT_EQ(font.pageBytes(), turnedOnly) << "turn " << turn;
    }
    // A size skipped for a moment keeps its page: only a while unused drops it.
    drawFor(upright, 1);
    // One upright frame adds its pages while the turned ones are still within their time, so the
    // total has to exceed the turned pages alone.
    EXPECT_GT(font.pageBytes(), turnedOnly);
}

TEST(WebGfxView, LetterboxedViewsProjectAsSfmlViews)
{
    // The stage's view letterboxed in windows of several shapes, and SFML's default view.
    const struct
    {
        float width, height, centerX, centerY;
    } views[] = {{800.f, 600.f, 400.f, 300.f},
                 {1000.f, 1000.f, 500.f, 500.f},
                 {1920.f, 1080.f, 960.f, 540.f},
                 {800.f, 600.f, 400.25f, 299.5f}};
    for (const auto& v : views)
    {
        sf::View sfView;
        sfView.setSize(v.width, v.height);
        sfView.setCenter(v.centerX, v.centerY);
        gfx::View view;
        view.setSize(v.width, v.height);
        view.setCenter(gfx::Vector2f(v.centerX, v.centerY));
        // SFML returns its transform by reference from the view, so this pointer stays good as
        // long as sfView does.
        const float* want = sfView.getTransform().getMatrix();
        // Ours is returned by value: kept here, so the matrix outlives the statement.
        const gfx::Transform transform = view.getTransform();
        const float* got = transform.getMatrix();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(got[i], want[i]) << v.width << "x" << v.height << " element " << i;
    }
    // A view nobody has set up starts centred on (500, 500), as SFML's default view of 1000 x 1000
    // does.
    EXPECT_EQ(gfx::View().getCenter(), gfx::Vector2f(500.f, 500.f));
}

// SFML's own mapping needs only a size: a target that draws nothing.
class SizedTarget : public sf::RenderTarget
{
  public:
    explicit SizedTarget(sf::Vector2u size) : m_size(size) {}
    // getSize is the one function sf::RenderTarget leaves pure virtual, and getViewport and
    // mapPixelToCoords work from it, so no window or graphics context is needed.
    sf::Vector2u getSize() const override { return m_size; }

  private:
    sf::Vector2u m_size;
};

TEST(WebGfxView, PixelsMapToTheViewsWorldAsSfmlMapsThem)
{
    // The stage's 800 x 600 letterboxed into canvases of many shapes (a phone's buffer, full screens, odd sizes),
    // and the pixels at the viewport's edges, inside it, and on the bars.
    const unsigned int sizes[][2] = {{800, 600}, {1280, 720}, {1170, 1800}, {2532, 1170}, {1001, 333}, {1, 1}};
    for (const auto& size : sizes)
    {
        const float windowRatio = static_cast<float>(size[0]) / static_cast<float>(size[1]);
        const float viewRatio = 800.f / 600.f;
        sf::FloatRect viewport(0.f, 0.f, 1.f, 1.f);
        // A view wider in shape than the window gets bars above and below, otherwise at the sides.
        // For 1280 x 720 the ratio is 1.778 against 1.333, so the width is 0.75 and the left edge
        // 0.125: 960 pixels starting at 160.
        if (viewRatio > windowRatio)
        {
            viewport.height = windowRatio / viewRatio;
            viewport.top = (1.f - viewport.height) * 0.5f;
        }
        else
        {
            viewport.width = viewRatio / windowRatio;
            viewport.left = (1.f - viewport.width) * 0.5f;
        }
        for (const sf::Vector2f center : {sf::Vector2f(400.f, 300.f), sf::Vector2f(400.25f, 299.5f)})
        {
            sf::View sfView(center, sf::Vector2f(800.f, 600.f));
            sfView.setViewport(viewport);
            gfx::View view;
            view.setCenter(center.x, center.y);
            view.setSize(800.f, 600.f);
            view.setViewport(gfx::FloatRect(viewport.left, viewport.top, viewport.width, viewport.height));
            const SizedTarget target(sf::Vector2u(size[0], size[1]));
            const sf::IntRect pixels = target.getViewport(sfView);
            // The viewport in whole pixels is compared first, since the mapping below depends on
            // how its fractions are rounded.
            EXPECT_EQ(gfx::viewportInPixels(view, gfx::Vector2u(size[0], size[1])),
                      gfx::IntRect(pixels.left, pixels.top, pixels.width, pixels.height));
            // From left of the window to beyond its right side, with the viewport's first and last
            // columns in between. In the 1 x 1 window several of these coincide, which only
            // repeats a check.
            const int xs[] = {-5,
                              0,
                              pixels.left,
                              pixels.left + pixels.width / 3,
                              pixels.left + pixels.width - 1,
                              static_cast<int>(size[0]) - 1,
                              static_cast<int>(size[0]) + 7};
            const int ys[] = {-3,
                              0,
                              pixels.top,
                              pixels.top + pixels.height / 2,
                              pixels.top + pixels.height - 1,
                              static_cast<int>(size[1]) - 1};
            for (const int x : xs)
                for (const int y : ys)
                {
                    const sf::Vector2f want = target.mapPixelToCoords(sf::Vector2i(x, y), sfView);
                    const gfx::Vector2f got =
                        gfx::mapPixelToCoords(gfx::Vector2i(x, y), view, gfx::Vector2u(size[0], size[1]));
                    EXPECT_EQ(got, gfx::Vector2f(want.x, want.y))
                        << size[0] << "x" << size[1] << " pixel " << x << "," << y << " centre " << center.x;
                }
        }
    }
}

TEST(WebGfxSystem, StringsAndTimesAreSfmls)
{
    for (const char* narrow : {texts::scrollText, texts::greetingsBlock, texts::windowTitle})
    {
        // The locale is passed explicitly on SFML's side, while the other string takes none: the
        // two agree as long as the program's global locale is the classic one.
        const sf::String want{std::string(narrow), std::locale()};
        const gfx::String got{std::string(narrow)};
        ASSERT_EQ(got.getSize(), want.getSize());
        for (std::size_t i = 0; i < got.getSize(); ++i)
            EXPECT_EQ(got[i], want[i]);
        EXPECT_EQ(got.toAnsiString(), want.toAnsiString());
    }
    // Every byte, ASCII or not, widens as SFML widens it in the classic locale; every code point of the first
    // planes narrows back as SFML narrows it.
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(gfx::String(static_cast<char>(byte))[0], sf::String(static_cast<char>(byte), std::locale())[0])
            << byte;
    // The range is the first two planes, 0 to 0x1FFFF, surrogate values included. Most of these
    // have no narrow form, so this mainly checks that both sides treat such characters alike.
    for (std::uint32_t c = 0; c < 0x20000; ++c)
        EXPECT_EQ(gfx::String(static_cast<char32_t>(c)).toAnsiString(), sf::String(c).toAnsiString()) << c;
    const sf::String wantWide(std::wstring(texts::inviteText));
    const gfx::String gotWide(std::wstring(texts::inviteText));
    ASSERT_EQ(gotWide.getSize(), wantWide.getSize());
    for (std::size_t i = 0; i < gotWide.getSize(); ++i)
        EXPECT_EQ(gotWide[i], wantWide[i]);
    EXPECT_EQ(gotWide.toWideString(), wantWide.toWideString());
    EXPECT_EQ(gfx::String(L'\u00ed')[0], 0xEDu);
    // U+00ED becomes two bytes in UTF-8: 0xC3 carries its upper bits and 0xAD its lower six. The
    // escape ends before the m because m is no hexadecimal digit.
    EXPECT_EQ(gfx::String(texts::titleWord).toUtf8String(), "V\xC3\xADmbra");

    // Times are whole microseconds, so fractions test the rounding: a sixtieth of a second becomes
    // 16666. The value 123456.7 is over 123 thousand million microseconds, more than 32 bits hold,
    // and -2.5 checks the sign.
    for (const float s : {0.f, 0.1f, 1.f / 60.f, 37.25f, 123456.7f, -2.5f})
    {
        EXPECT_EQ(gfx::seconds(s).asMicroseconds(), sf::seconds(s).asMicroseconds()) << s;
        EXPECT_EQ(gfx::seconds(s).asSeconds(), sf::seconds(s).asSeconds()) << s;
        EXPECT_EQ(gfx::seconds(s).asMilliseconds(), sf::seconds(s).asMilliseconds()) << s;
    }
    EXPECT_EQ(gfx::milliseconds(1500).asMicroseconds(), sf::milliseconds(1500).asMicroseconds());
    EXPECT_TRUE(gfx::milliseconds(1) > gfx::Time::Zero);
    // 1.5 is exact in a float, so plain equality is enough here.
    EXPECT_EQ((gfx::seconds(2.f) - gfx::milliseconds(500)).asSeconds(), 1.5f);
}
} // namespace
