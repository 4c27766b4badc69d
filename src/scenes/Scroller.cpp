// The rainbow sine scroller that breaks into wild jumps.
#include "app/Intro.hpp"
#include "scenes/Finale.hpp"
#include "scenes/Marks.hpp"
#include "scenes/Toolkit.hpp"

#include <cmath>

namespace
{
// The message drifts and sways until the break in the music, then jumps.
constexpr float wildMark = 52.f;
constexpr double driftPerFrame = 10.0;
constexpr double swayStartBeat = 48.0;
constexpr double swayGrowthPerBeat = 5.0;
constexpr double swayFrequency = 10.0; // radians per beat
constexpr double wildRange = 10000.0;
constexpr double wildJitterFrequency = 60.0; // radians per beat
constexpr double wildFrequency = 14.44;      // radians per beat

// Glyphs: a wave around y 500 and a run of hues, both moving with the beat.
constexpr unsigned int characterSize = 20;
constexpr double waveCentre = 500.0;
constexpr double waveHeight = 35.0;
constexpr double wavePhasePerGlyph = 1.0 / 5.0;
constexpr double huePhasePerGlyph = 1.0 / 10.0;
constexpr double hueSwing = 360.0;
} // namespace

namespace finale
{

std::int32_t toScrollX(double position)
{
    return static_cast<std::int32_t>(position);
}

std::int32_t driftedScrollX(std::int32_t scrollX, float swayBeat, float phaseBeat)
{
    // Order of the product matters to the last bit: sine, times (swayBeat - 48), times 5, plus 10.
    const double step = std::sin(static_cast<double>(phaseBeat) * swayFrequency) *
                            (static_cast<double>(swayBeat) - swayStartBeat) * swayGrowthPerBeat +
                        driftPerFrame;
    return toScrollX(static_cast<double>(scrollX) - step);
}

std::int32_t wildScrollX(float swayBeat, float phaseBeat)
{
    const double jitter = std::sin(std::pow(std::sin(static_cast<double>(swayBeat) * wildJitterFrequency), 5));
    return toScrollX(std::cos(jitter + static_cast<double>(phaseBeat) * wildFrequency) * wildRange);
}

int glyphHue(std::size_t index, float beat)
{
    return static_cast<int>(std::sin(static_cast<double>(index) * huePhasePerGlyph + static_cast<double>(beat)) *
                            hueSwing);
}

float glyphY(std::size_t index, float beat)
{
    return static_cast<float>(
        std::sin(static_cast<double>(index) * wavePhasePerGlyph + static_cast<double>(beat)) * waveHeight + waveCentre);
}

} // namespace finale

void Intro::drawScroller()
{
    // The RasterBars change skips the Greetings test, so every state lasts at least one frame.
    if (m_state < RasterBars && beatPosition() >= marks::rasterBars)
    {
        m_state = RasterBars;
    }
    else if (m_state < Greetings && beatPosition() >= marks::greetings)
    {
        m_state = Greetings;
        m_background = greetingsBackground;
    }

    gfx::Text text = makeSceneText(m_font, characterSize);

    // One step per frame, before any glyph: the speed is tied to the frame limit, not to the music.
    const bool wild = beatPosition() >= wildMark;
    const float swayBeat = beatPosition();
    const float phaseBeat = beatPosition();
    m_scrollX =
        wild ? finale::wildScrollX(swayBeat, phaseBeat) : finale::driftedScrollX(m_scrollX, swayBeat, phaseBeat);

    // Every glyph every frame, in view or not; colour and wave depend on the index, not the character.
    for (std::size_t i = 0; i < m_scrollText.size(); ++i)
    {
        text.setFillColor(hsvColor(finale::glyphHue(i, beatPosition()), 1.f, 1.f));
        const float y = finale::glyphY(i, beatPosition());
        drawString(*m_target, text, glyphX(m_scrollX, i), y, narrowGlyph(m_scrollText[i]));
    }
}
