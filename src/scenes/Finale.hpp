// The arithmetic of the last four scenes, as pure functions of the clock values the routines read.
#pragma once

#include "gfx/Gfx.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace finale
{

// Scroller: where the message's first glyph stands after this frame's step.
// Two separate reads of the beat position, as the routine makes them: swayBeat sizes the sway (or, once wild,
// drives its jitter), phaseBeat sets its phase.
std::int32_t driftedScrollX(std::int32_t scrollX, float swayBeat, float phaseBeat);
std::int32_t wildScrollX(float swayBeat, float phaseBeat);
// Scroll positions are whole units, truncated toward zero (789.7 is 789, -13.4 is -13).
std::int32_t toScrollX(double position);

// Scroller glyph i: its whole-degree hue (-360..360) and its wave height (465..535); its x is glyphX's.
int glyphHue(std::size_t index, float beat);
float glyphY(std::size_t index, float beat);

// Raster bar of the given hue: the top of its 10-unit band (50..350).
float barY(int hue, float beat);

// Invitation: whole seconds since 1970 (fraction dropped toward zero), and the countdown phrase for one.
std::int64_t wholeSeconds(std::chrono::system_clock::time_point now);
std::wstring countdownPhrase(std::int64_t partyStart, std::int64_t now);
// Replaces the first occurrence of pattern in text; false, and text untouched, when there is none.
bool replaceFirst(std::wstring& text, const std::wstring& pattern, const std::wstring& replacement);
// Where the line that names the event address lies on the invitation, as the body's font spaces its lines, the
// width of the stage from the body's left edge, so a tap on it can open the page; empty when there is no such line.
gfx::FloatRect addressLineBox(const std::wstring& inviteText, const std::wstring& address, const gfx::Font& font);

} // namespace finale
