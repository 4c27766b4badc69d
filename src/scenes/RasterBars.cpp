// Twelve raster bars swinging behind the scroller.
#include "app/Intro.hpp"
#include "app/Stage.hpp"
#include "scenes/Finale.hpp"
#include "scenes/Toolkit.hpp"

#include <cmath>

namespace
{
// One bar every 30 degrees of hue, starting just off pure red.
constexpr int firstHue = 1;
constexpr int hueStep = 30;
constexpr int hueEnd = 360;

// Each bar swings about y 200; the phase races on by 100 radians a beat, so the bars jump between frames.
constexpr double swingCentre = 200.0;
constexpr double swingHeight = 150.0;
constexpr double radiansPerBeat = 100.0;
constexpr double degreesPerTurn = 360.0; // the hue enters the phase as a fraction of a turn, in radians

const gfx::Vector2f barSize(static_cast<float>(stage::width), 10.f);
} // namespace

float finale::barY(int hue, float beat)
{
    const double phase = static_cast<double>(hue) / degreesPerTurn + static_cast<double>(beat) * radiansPerBeat;
    return static_cast<float>(std::sin(phase) * swingHeight + swingCentre);
}

void Intro::drawRasterBars()
{
    // Increasing hue, so where bars overlap the later one covers the earlier.
    for (int hue = firstHue; hue < hueEnd; hue += hueStep)
    {
        const gfx::Color colour = hsvColor(hue, 1.f, 1.f);
        gfx::Rectangle bar(barSize);
        bar.setFillColor(colour);
        bar.setPosition(0.f, finale::barY(hue, beatPosition()));
        m_target->draw(bar, gfx::RenderStates::Default);
    }
}
