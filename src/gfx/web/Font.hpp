// A TrueType font rasterised by FreeType into one glyph page per character size, glyph for glyph and pixel
// for pixel as SFML 2.5.1's sf::Font does it (load flags, render mode, padding, packing, metrics).
#pragma once

#include "gfx/web/Rect.hpp"
#include "gfx/web/Texture.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace gfx
{

struct Glyph
{
    float advance = 0.f;
    FloatRect bounds;
    IntRect textureRect;
};

class Font
{
  public:
    Font();
    ~Font();
    // The pages are the font's alone; the show keeps one font for its whole run.
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The bytes must outlive the font: FreeType reads them in place.
    bool loadFromMemory(const void* data, std::size_t sizeInBytes);

    const Glyph& getGlyph(std::uint32_t codePoint, unsigned int characterSize, bool bold = false) const;
    // A glyph's advance alone, as getGlyph(...).advance, without rasterising it or making a page for the size.
    float getAdvance(std::uint32_t codePoint, unsigned int characterSize) const;
    float getKerning(std::uint32_t first, std::uint32_t second, unsigned int characterSize) const;
    float getLineSpacing(unsigned int characterSize) const;
    // The page holding the glyphs of one size (sf::Font::getTexture's pixels).
    const Texture& getTexture(unsigned int characterSize) const;

    // Drops the pages no glyph or texture was asked of for a while, after a frame: the sizes drawn follow the
    // output's scale, and a screen turned again and again must not keep every size it ever had.
    void dropUnusedPages() const;
    // The bytes the pages' pixels take, and how many pages there are.
    std::size_t pageBytes() const;
    std::size_t pageCount() const { return m_pages.size(); }

    // Frames a page is kept unused; scenes that skip a size for a moment keep their page.
    static constexpr unsigned int pageKeepFrames = 120;

    // A page never grows past this (WebGL promises at least 4096 nowhere, but every browser gives it).
    static constexpr unsigned int maximumTextureSize = 4096;

  private:
    struct Row
    {
        unsigned int width;
        unsigned int top;
        unsigned int height;
    };

    struct Page
    {
        Page();
        std::unordered_map<std::uint64_t, Glyph> glyphs;
        Texture texture;
        unsigned int nextRow = 3;
        std::vector<Row> rows;
        std::uint64_t lastUse = 0;
    };

    void cleanup();
    Page& page(unsigned int characterSize) const;
    Glyph loadGlyph(std::uint32_t codePoint, unsigned int characterSize, bool bold) const;
    IntRect findGlyphRect(Page& page, unsigned int width, unsigned int height) const;
    bool setCurrentSize(unsigned int characterSize) const;

    void* m_library = nullptr;
    void* m_face = nullptr;
    mutable std::map<unsigned int, std::unique_ptr<Page>> m_pages;
    struct Advances
    {
        std::unordered_map<std::uint32_t, float> byCodePoint;
        std::uint64_t lastUse = 0;
    };
    mutable std::map<unsigned int, Advances> m_advances;
    mutable std::vector<std::uint8_t> m_pixelBuffer;
    mutable std::uint64_t m_frame = 0;
};

} // namespace gfx
