// Font: sf::Font's glyph loading and page packing over FreeType, kept step for step so the bitmaps, their
// places on the page and the metrics come out as SFML's.
#include "gfx/web/Font.hpp"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_BITMAP_H

namespace gfx
{
namespace
{
// Transparent white, so that filtering at a glyph's edge blends towards white and not black.
constexpr std::uint32_t clearWhite = 0xFFFFFF00u;

// The header holds the FreeType handles as void*, so FreeType's own headers are needed in this
// source alone; this casts the face back, and a null stays null.
FT_Face asFace(void* face)
{
    return static_cast<FT_Face>(face);
}
} // namespace

// Every texel already has white colour at zero alpha, so raising the alpha of four texels makes
// them solid. Packing starts at row 3 (nextRow's initial value), so no glyph row covers the
// square.
Font::Page::Page() : texture(128, 128, clearWhite)
{
    // The 2x2 white square in the corner: lines and rectangles sample it at (1, 1).
    for (unsigned int x = 0; x < 2; ++x)
        for (unsigned int y = 0; y < 2; ++y)
            texture.pixel(x, y)[3] = 255;
}

Font::Font() = default;

Font::~Font()
{
    cleanup();
}

void Font::cleanup()
{
    m_pages.clear();
    // The face goes before the library, because FT_Done_FreeType also destroys the faces the
    // library still owns and the handle would then dangle. Both handles are nulled at the end, so
    // a later call, such as the destructor's, finds nothing to release.
    if (m_face != nullptr)
        FT_Done_Face(asFace(m_face));
    if (m_library != nullptr)
        FT_Done_FreeType(static_cast<FT_Library>(m_library));
    m_face = nullptr;
    m_library = nullptr;
}

bool Font::loadFromMemory(const void* data, std::size_t sizeInBytes)
{
    cleanup();

    FT_Library library;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    // Stored before the face is opened, so on a failure below the library is released by the next
    // cleanup. m_face stays null in that case, and the getters then answer with empty glyphs and
    // zero metrics.
    m_library = library;

    FT_Face face;
    if (FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data), static_cast<FT_Long>(sizeInBytes), 0, &face) !=
        0)
        return false;
    // Code points are looked up as Unicode throughout, so a font without such a charmap is
    // refused.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
    {
        FT_Done_Face(face);
        return false;
    }
    m_face = face;
    return true;
}

// Makes the page on first request and stamps it with the current frame, which is what keeps
// dropUnusedPages from erasing it. The map holds pointers, and a Page stays at its address until
// it is dropped or the font is reloaded.
Font::Page& Font::page(unsigned int characterSize) const
{
    std::unique_ptr<Page>& slot = m_pages[characterSize];
    if (!slot)
        slot = std::make_unique<Page>();
    slot->lastUse = m_frame;
    return *slot;
}

// Ages are counted in calls to this function. A page last used at frame 10 survives while m_frame
// is at most 130 and goes on the call that makes it 131. Erasing a page ends every Glyph and
// Texture reference taken from it, so callers must let go of those first. The advances age by the
// same rule, separately from the pages.
void Font::dropUnusedPages() const
{
    ++m_frame;
    for (auto it = m_pages.begin(); it != m_pages.end();)
    {
        if (m_frame - it->second->lastUse > pageKeepFrames)
            it = m_pages.erase(it);
        else
            ++it;
    }
    for (auto it = m_advances.begin(); it != m_advances.end();)
    {
        if (m_frame - it->second.lastUse > pageKeepFrames)
            it = m_advances.erase(it);
        else
            ++it;
    }
}

float Font::getAdvance(std::uint32_t codePoint, unsigned int characterSize) const
{
    Advances& advances = m_advances[characterSize];
    advances.lastUse = m_frame;
    const auto found = advances.byCodePoint.find(codePoint);
    if (found != advances.byCodePoint.end())
        return found->second;
    // The load getGlyph makes, whose metrics are the same; the bitmap is never made.
    float advance = 0.f;
    FT_Face face = asFace(m_face);
    if (face != nullptr && setCurrentSize(characterSize) &&
        FT_Load_Char(face, codePoint, FT_LOAD_TARGET_NORMAL | FT_LOAD_FORCE_AUTOHINT) == 0)
        advance = static_cast<float>(face->glyph->metrics.horiAdvance) / static_cast<float>(1 << 6);
    // A failed load is remembered as 0 too, so a missing size or glyph is not tried again on each
    // call.
    advances.byCodePoint.emplace(codePoint, advance);
    return advance;
}

std::size_t Font::pageBytes() const
{
    std::size_t bytes = 0;
    for (const auto& entry : m_pages)
    {
        const Vector2u size = entry.second->texture.getSize();
        // Four bytes per pixel: a new page of 128 by 128 counts 65536.
        bytes += static_cast<std::size_t>(size.x) * size.y * 4;
    }
    return bytes;
}

const Texture& Font::getTexture(unsigned int characterSize) const
{
    return page(characterSize).texture;
}

const Glyph& Font::getGlyph(std::uint32_t codePoint, unsigned int characterSize, bool bold) const
{
    // Fetched even when the glyph is already cached, since this is what marks the size as used in
    // this frame.
    Page& glyphPage = page(characterSize);
    static const Glyph none;
    if (m_face == nullptr)
        return none;

    // Keyed by glyph index as SFML keys it, so characters the font maps to one glyph share it.
    const std::uint64_t key =
        (static_cast<std::uint64_t>(bold) << 31) | FT_Get_Char_Index(asFace(m_face), static_cast<FT_ULong>(codePoint));
    const auto found = glyphPage.glyphs.find(key);
    if (found != glyphPage.glyphs.end())
        return found->second;
    const Glyph glyph = loadGlyph(codePoint, characterSize, bold);
    // References into an unordered_map survive rehashing, so the returned glyph stays valid while
    // others are added, until its page goes.
    return glyphPage.glyphs.emplace(key, glyph).first->second;
}

Glyph Font::loadGlyph(std::uint32_t codePoint, unsigned int characterSize, bool bold) const
{
    Glyph glyph;
    FT_Face face = asFace(m_face);
    if (face == nullptr || !setCurrentSize(characterSize))
        return glyph;

    if (FT_Load_Char(face, codePoint, FT_LOAD_TARGET_NORMAL | FT_LOAD_FORCE_AUTOHINT) != 0)
        return glyph;

    // FT_Get_Glyph copies the glyph out of the face's slot. Emboldening changes the copy alone, so
    // the slot's metrics read further down are those of the regular weight.
    FT_Glyph glyphDesc;
    if (FT_Get_Glyph(face->glyph, &glyphDesc) != 0)
        return glyph;

    // FreeType measures in 26.6 fixed point, 64 units to the pixel, so this is one pixel; a bold
    // glyph's advance grows by that same pixel.
    const FT_Pos weight = 1 << 6;
    const bool outline = glyphDesc->format == FT_GLYPH_FORMAT_OUTLINE;
    if (outline && bold)
        FT_Outline_Embolden(&reinterpret_cast<FT_OutlineGlyph>(glyphDesc)->outline, weight);

    // The last argument destroys the outline and puts the bitmap glyph in its place, so the bitmap
    // reference may only be taken after this call. Bitmap glyphs are emboldened afterwards, as
    // they have no outline.
    FT_Glyph_To_Bitmap(&glyphDesc, FT_RENDER_MODE_NORMAL, nullptr, 1);
    FT_Bitmap& bitmap = reinterpret_cast<FT_BitmapGlyph>(glyphDesc)->bitmap;
    if (!outline && bold)
        FT_Bitmap_Embolden(static_cast<FT_Library>(m_library), &bitmap, weight, weight);

    glyph.advance = static_cast<float>(face->glyph->metrics.horiAdvance) / static_cast<float>(1 << 6);
    if (bold)
        glyph.advance += static_cast<float>(weight) / static_cast<float>(1 << 6);

    unsigned int width = bitmap.width;
    unsigned int height = bitmap.rows;
    if (width > 0 && height > 0)
    {
        // A transparent border keeps linear filtering from pulling in the neighbours on the page.
        const unsigned int padding = 1;
        width += 2 * padding;
        height += 2 * padding;

        Page& glyphPage = page(characterSize);
        glyph.textureRect = findGlyphRect(glyphPage, width, height);
        // The packed rectangle includes the border; the stored one is shrunk to the glyph itself.
        // A 10 by 12 bitmap reserves 12 by 14 and, placed at (0, 3), is stored as (1, 4, 10, 12).
        glyph.textureRect.left += padding;
        glyph.textureRect.top += padding;
        glyph.textureRect.width -= 2 * padding;
        glyph.textureRect.height -= 2 * padding;

        glyph.bounds.left = static_cast<float>(face->glyph->metrics.horiBearingX) / static_cast<float>(1 << 6);
        glyph.bounds.top = -static_cast<float>(face->glyph->metrics.horiBearingY) / static_cast<float>(1 << 6);
        glyph.bounds.width = static_cast<float>(face->glyph->metrics.width) / static_cast<float>(1 << 6);
        glyph.bounds.height = static_cast<float>(face->glyph->metrics.height) / static_cast<float>(1 << 6);

        // White everywhere with zero alpha; the loops below write only the alpha, so the border
        // stays transparent and the vertex colour alone tints the glyph.
        m_pixelBuffer.assign(static_cast<std::size_t>(width) * height * 4, 255);
        for (std::size_t i = 3; i < m_pixelBuffer.size(); i += 4)
            m_pixelBuffer[i] = 0;

        const std::uint8_t* pixels = bitmap.buffer;
        for (unsigned int y = padding; y < height - padding; ++y)
        {
            for (unsigned int x = padding; x < width - padding; ++x)
            {
                const std::size_t index = x + static_cast<std::size_t>(y) * width;
                const unsigned int column = x - padding;
                // Monochrome bitmaps pack eight pixels to a byte, highest bit first: column 10 is
                // byte 1, bit 5. Other bitmaps are read as one coverage byte per pixel.
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    m_pixelBuffer[index * 4 + 3] = (pixels[column / 8] & (1 << (7 - column % 8))) ? 255 : 0;
                else
                    m_pixelBuffer[index * 4 + 3] = pixels[column];
            }
            // The pitch is the byte distance between rows and may exceed the visible width, so it
            // cannot be replaced by the width.
            pixels += bitmap.pitch;
        }

        // A rectangle that does not fit (the page at its largest) gets no pixels, as in SFML.
        const unsigned int left = static_cast<unsigned int>(glyph.textureRect.left) - padding;
        const unsigned int top = static_cast<unsigned int>(glyph.textureRect.top) - padding;
        Texture& texture = glyphPage.texture;
        if (left + width <= texture.getSize().x && top + height <= texture.getSize().y)
        {
            for (unsigned int y = 0; y < height; ++y)
                std::copy_n(&m_pixelBuffer[static_cast<std::size_t>(y) * width * 4], width * 4,
                            texture.pixel(left, top + y));
            // Marks the written rows as changed, which lets the upload send those rows instead of
            // the whole page.
            texture.touch(top, height);
        }
    }

    FT_Done_Glyph(glyphDesc);
    return glyph;
}

IntRect Font::findGlyphRect(Page& glyphPage, unsigned int width, unsigned int height) const
{
    // The row whose height fits best, between 70 % and 100 % of it tall, with room left.
    Row* row = nullptr;
    float bestRatio = 0;
    for (auto it = glyphPage.rows.begin(); it != glyphPage.rows.end() && row == nullptr; ++it)
    {
        const float ratio = static_cast<float>(height) / static_cast<float>(it->height);
        if (ratio < 0.7f || ratio > 1.f)
            continue;
        // A row's width never exceeds the page's, as glyphs are only added where they fit and
        // pages only grow, so this unsigned subtraction cannot wrap.
        if (width > glyphPage.texture.getSize().x - it->width)
            continue;
        if (ratio < bestRatio)
            continue;
        row = &*it;
        bestRatio = ratio;
    }

    if (row == nullptr)
    {
        // A new row, a tenth taller than the glyph, the page doubled until it fits.
        const unsigned int rowHeight = height + height / 10;
        while (glyphPage.nextRow + rowHeight >= glyphPage.texture.getSize().y || width >= glyphPage.texture.getSize().x)
        {
            const Vector2u size = glyphPage.texture.getSize();
            if (size.x * 2 > maximumTextureSize || size.y * 2 > maximumTextureSize)
                return IntRect(0, 0, 2, 2);
            glyphPage.texture.grow(clearWhite);
        }
        glyphPage.rows.push_back(Row{0, glyphPage.nextRow, rowHeight});
        glyphPage.nextRow += rowHeight;
        row = &glyphPage.rows.back();
    }

    const IntRect rect(static_cast<int>(row->width), static_cast<int>(row->top), static_cast<int>(width),
                       static_cast<int>(height));
    // Rows fill from left to right and space is never given back; it returns only when the whole
    // page is dropped.
    row->width += width;
    return rect;
}

// The face has one current size shared by all callers, so each method calls this before it loads a
// glyph or reads scaled metrics. A width of 0 passed to FreeType means the same as the height.
bool Font::setCurrentSize(unsigned int characterSize) const
{
    // Setting the size is costly in FreeType: only when it changes.
    FT_Face face = asFace(m_face);
    if (face->size->metrics.x_ppem == characterSize)
        return true;
    return FT_Set_Pixel_Sizes(face, 0, characterSize) == FT_Err_Ok;
}

float Font::getKerning(std::uint32_t first, std::uint32_t second, unsigned int characterSize) const
{
    // Code point 0 stands for no neighbour and gives no kerning.
    if (first == 0 || second == 0)
        return 0.f;

    FT_Face face = asFace(m_face);
    if (face == nullptr || !FT_HAS_KERNING(face) || !setCurrentSize(characterSize))
        return 0.f;

    FT_Vector kerning;
    FT_Get_Kerning(face, FT_Get_Char_Index(face, first), FT_Get_Char_Index(face, second), FT_KERNING_DEFAULT, &kerning);
    // Bitmap fonts give it in pixels already.
    if (!FT_IS_SCALABLE(face))
        return static_cast<float>(kerning.x);
    // From 26.6 units to pixels: -64 becomes -1, drawing the pair closer together.
    return static_cast<float>(kerning.x) / static_cast<float>(1 << 6);
}

float Font::getLineSpacing(unsigned int characterSize) const
{
    FT_Face face = asFace(m_face);
    if (face == nullptr || !setCurrentSize(characterSize))
        return 0.f;
    return static_cast<float>(face->size->metrics.height) / static_cast<float>(1 << 6);
}

} // namespace gfx
