// The web backend's glyph pages at each output size: every text the show draws, at the size the page rasterises
// it for that output (its character size times the letterbox's scale), laid out as the page lays it out; then the
// bytes the font's pages take. Natively, over the same backend code the page runs (tests/gfx builds it).
#include "gfx/Crisp.hpp"
#include "gfx/web/Batch.hpp"
#include "gfx/web/Font.hpp"
#include "gfx/web/Text.hpp"
#include "media/Assets.hpp"
#include "texts/Texts.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// One text paired with its character size, counted in units of the 800 x 600 picture before any
// output's scale is applied.
struct Shown
{
    std::wstring text;
    unsigned int size;
};

// Widens char by char with no decoding: each byte becomes one wide character, so a multi-byte
// UTF-8 sequence would come out as several. The pointer must not be null, since strlen reads it.
std::wstring widen(const char* narrow)
{
    return std::wstring(narrow, narrow + std::strlen(narrow));
}

std::vector<Shown> shownTexts()
{
    std::vector<Shown> shown;
    for (const char* word : texts::refusals)
        shown.push_back({widen(word), 30});
    for (const char* line : {texts::question, texts::answer, texts::answerQuery, texts::dateLine})
        shown.push_back({widen(line), 30});
    shown.push_back({texts::titleWord, 30});
    shown.push_back({widen(texts::scrollText), 20});
    shown.push_back({widen(texts::greetingsHeading), 40});
    shown.push_back({widen(texts::greetingsBlock), 20});
    shown.push_back({widen(texts::invitationHeading), 40});
    // The countdown's number changes as it runs, so all ten digits stand in for it: whatever value
    // is shown, its digits are already among the glyphs counted.
    shown.push_back({std::wstring(texts::inviteText) + widen(texts::countdownBefore) + L"0123456789" +
                         widen(texts::countdownAfter) + widen(texts::countdownPast),
                     18});
    shown.push_back({widen(texts::creditLine), 16});
    return shown;
}

struct Output
{
    const char* name;
    unsigned int width;
    unsigned int height;
};
} // namespace

int main()
{
    const Output outputs[] = {{"800x600 (window, ratio 1)", 800, 600},
                              {"phone upright, ratio 3 (1170x878)", 1170, 878},
                              {"phone turned, ratio 3 (1560x1170)", 1560, 1170},
                              {"1600x1200 (ratio 2)", 1600, 1200},
                              {"full screen 1920x1080", 1920, 1080},
                              {"2400x1800 (ratio 3)", 2400, 1800},
                              {"3840x2160 (4K video or full screen)", 3840, 2160}};
    const media::Blob& blob = media::embedded().font;
    std::printf("| output | scale | raster sizes (px) | pages | page bytes |\n|---|---|---|---|---|\n");
    for (const Output& output : outputs)
    {
        // A new font for each output, so that its pages hold the glyphs of this output alone and
        // not those left by the sizes before it.
        gfx::Font font;
        if (!font.loadFromMemory(blob.data, blob.size))
            return 1;
        // The smaller ratio makes the whole picture fit. For 1920 x 1080 the ratios are 2.4 and
        // 1.8, so 1.8 wins: the box is 1440 x 1080, with 240 pixels left on either side and none
        // above.
        const float scale =
            std::min(static_cast<float>(output.width) / 800.f, static_cast<float>(output.height) / 600.f);
        // Adding a half before the cast rounds to the nearest pixel, where the cast alone would
        // cut the fraction off.
        const int boxWidth = static_cast<int>(0.5f + 800.f * scale);
        const int boxHeight = static_cast<int>(0.5f + 600.f * scale);
        const gfx::crisp::PixelGrid grid = gfx::crisp::pixelGrid((static_cast<int>(output.width) - boxWidth) / 2,
                                                                 (static_cast<int>(output.height) - boxHeight) / 2,
                                                                 boxWidth, boxHeight, 400.f, 300.f, 800.f, 600.f);
        // Used as an ordered set: texts that share a raster size leave one entry, and the sizes
        // print in ascending order.
        std::map<unsigned int, bool> rasterSizes;
        gfx::Batch batch;
        for (const Shown& shown : shownTexts())
        {
            gfx::Text text(gfx::String(shown.text), font, shown.size);
            const unsigned int raster = gfx::crisp::rasterSize(shown.size, grid.scale);
            rasterSizes[raster] = true;
            if (raster == shown.size)
                batch.addText(text, text.getTransform());
            else
                batch.addCrispText(text, text.getTransform(), raster, grid);
            // The laid-out geometry is dropped after each text; the figures printed below are read
            // from the font, which outlives the batch's contents.
            batch.clear();
        }
        std::string sizes;
        for (const auto& entry : rasterSizes)
            sizes += (sizes.empty() ? "" : ", ") + std::to_string(entry.first);
        // Megabytes here are millions of bytes, and the scale printed is the grid's own.
        std::printf("| %s | %.4g | %s | %zu | %.2f MB |\n", output.name, static_cast<double>(grid.scale), sizes.c_str(),
                    font.pageCount(), static_cast<double>(font.pageBytes()) / 1e6);
    }
    return 0;
}
