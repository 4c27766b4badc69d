// Checks the committed font with FreeType: fixed pitch at half the em, and a glyph for every character we show.
#include "texts/Texts.hpp"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const char* const fontPath = VIMBRA_ASSET_DIR "/font.ttf";

struct NamedText
{
    std::string name;
    std::u32string chars;
};

// Narrow texts are read as UTF-8, so a non-ASCII character slipped into one is still checked.
std::u32string fromUtf8(const std::string& text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(c);
        i += length;
    }
    return out;
}

std::u32string fromWide(const std::wstring& text)
{
    return std::u32string(text.begin(), text.end());
}

// Every text of Texts.hpp; a text added there belongs here too (ListsEveryTextOfTheProgram checks).
std::vector<NamedText> programTexts()
{
    std::vector<NamedText> all = {
        {"windowTitle", fromUtf8(texts::windowTitle)},
        {"promptCaption", fromUtf8(texts::promptCaption)},
        {"promptText", fromUtf8(texts::promptText)},
        {"eventUrl", fromUtf8(texts::eventUrl)},
        {"question", fromUtf8(texts::question)},
        {"answer", fromUtf8(texts::answer)},
        {"answerQuery", fromUtf8(texts::answerQuery)},
        {"titleWord", fromWide(texts::titleWord)},
        {"dateLine", fromUtf8(texts::dateLine)},
        {"scrollText", fromUtf8(texts::scrollText)},
        {"greetingsHeading", fromUtf8(texts::greetingsHeading)},
        {"greetingsBlock", fromUtf8(texts::greetingsBlock)},
        {"invitationHeading", fromUtf8(texts::invitationHeading)},
        {"inviteText", fromWide(texts::inviteText)},
        {"countdownBefore", fromUtf8(texts::countdownBefore)},
        {"countdownAfter", fromUtf8(texts::countdownAfter)},
        {"countdownPast", fromUtf8(texts::countdownPast)},
        {"creditLine", fromUtf8(texts::creditLine)},
    };
    for (const char* refusal : texts::refusals)
        all.push_back({"refusals", fromUtf8(refusal)});
    return all;
}

std::string codepointName(char32_t c)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

class FontTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(FT_Init_FreeType(&m_library), 0);
        ASSERT_EQ(FT_New_Face(m_library, fontPath, 0, &m_face), 0) << "cannot open " << fontPath;
    }

    void TearDown() override
    {
        if (m_face)
            FT_Done_Face(m_face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }

    bool hasGlyph(char32_t c) const { return FT_Get_Char_Index(m_face, c) != 0; }

    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

TEST_F(FontTest, IsFixedPitchByFlagAndByEveryAdvance)
{
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_POST));
    ASSERT_NE(post, nullptr);
    EXPECT_NE(post->isFixedPitch, 0u);
    EXPECT_TRUE(FT_IS_FIXED_WIDTH(m_face));

    ASSERT_GT(m_face->num_glyphs, 100);
    ASSERT_EQ(FT_Load_Glyph(m_face, 0, FT_LOAD_NO_SCALE), 0);
    const FT_Pos advance = m_face->glyph->advance.x;
    EXPECT_GT(advance, 0);
    for (FT_Long glyph = 1; glyph < m_face->num_glyphs; ++glyph)
    {
        ASSERT_EQ(FT_Load_Glyph(m_face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE), 0);
        EXPECT_EQ(m_face->glyph->advance.x, advance) << "glyph " << glyph;
    }
}

TEST_F(FontTest, HasAGlyphForEveryCharacterOfEveryProgramText)
{
    std::u32string seen;
    for (const NamedText& text : programTexts())
        for (char32_t c : text.chars)
        {
            if (c < 0x20)
                continue; // line breaks are layout, not glyphs
            EXPECT_TRUE(hasGlyph(c)) << text.name << " needs " << codepointName(c);
            seen.push_back(c);
        }
    // The wide texts really reached the check: the title's accented i and the trade mark sign.
    EXPECT_NE(seen.find(U'\u00ED'), std::u32string::npos);
    EXPECT_NE(seen.find(U'\u2122'), std::u32string::npos);
}

// The scenes lay text out for a font that advances half its size: 10 units a character at size 20.
TEST_F(FontTest, EveryCharacterOfEveryProgramTextAdvancesHalfTheEm)
{
    std::set<char32_t> checked;
    for (const NamedText& text : programTexts())
        for (char32_t c : text.chars)
        {
            if (c < 0x20 || !checked.insert(c).second)
                continue;
            ASSERT_EQ(FT_Load_Char(m_face, c, FT_LOAD_NO_SCALE), 0) << codepointName(c);
            EXPECT_EQ(m_face->glyph->advance.x * 2, m_face->units_per_EM) << text.name << ": " << codepointName(c);
            // Autohinted, as FreeType hints this font for SFML, at the sizes the scenes use: half the size exactly.
            for (FT_UInt size : {16u, 18u, 20u, 30u, 40u})
            {
                ASSERT_EQ(FT_Set_Pixel_Sizes(m_face, 0, size), 0);
                ASSERT_EQ(FT_Load_Char(m_face, c, FT_LOAD_TARGET_NORMAL | FT_LOAD_FORCE_AUTOHINT), 0);
                EXPECT_EQ(m_face->glyph->metrics.horiAdvance, static_cast<FT_Pos>(size / 2 * 64))
                    << text.name << ": " << codepointName(c) << " at size " << size;
            }
        }
    // The wide texts really reached the check.
    EXPECT_EQ(checked.count(U'\u00ED'), 1u);
    EXPECT_EQ(checked.count(U'\u2122'), 1u);
}

// A text added to Texts.hpp but not to programTexts() would escape the glyph check above.
TEST(ProgramTexts, ListsEveryTextOfTheProgram)
{
    std::ifstream header(VIMBRA_TEXTS_HEADER);
    ASSERT_TRUE(header) << "cannot open " << VIMBRA_TEXTS_HEADER;
    std::stringstream source;
    source << header.rdbuf();
    const std::string text = source.str();

    std::set<std::string> listed;
    for (const NamedText& named : programTexts())
        listed.insert(named.name);

    // The one declaration there that is no text: the moment the texts announce.
    const std::set<std::string> notTexts = {"partyStart"};

    const std::regex declaration(R"(inline\s+constexpr\s[^=;]*?\b(\w+)\s*=)");
    int declared = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration); it != std::sregex_iterator(); ++it)
    {
        const std::string name = (*it)[1].str();
        if (notTexts.count(name) == 1)
            continue;
        ++declared;
        EXPECT_EQ(listed.count(name), 1u) << name << " is not in programTexts()";
    }
    // The pattern really finds the declarations (the header has nineteen texts today).
    EXPECT_GE(declared, 19);
}

TEST_F(FontTest, HasAGlyphForEveryCharacterItIsCutTo)
{
    std::u32string wanted = U"\u2013\u2014\u2018\u2019\u201A\u201C\u201D\u201E\u2026\u2122";
    for (char32_t c = 0x20; c <= 0x7E; ++c)
        wanted.push_back(c);
    for (char32_t c = 0xA0; c <= 0xFF; ++c)
        wanted.push_back(c);
    for (char32_t c : wanted)
        EXPECT_TRUE(hasGlyph(c)) << codepointName(c);
}

TEST_F(FontTest, DropsCharactersOutsideItsCut)
{
    // The source font has Greek, Cyrillic and the euro sign; an uncut font would bloat the program.
    for (char32_t c : {U'\u03A9', U'\u0416', U'\u20AC'})
        EXPECT_FALSE(hasGlyph(c)) << codepointName(c);
}

} // namespace
