// The video's texts at the video's own pixels: every glyph from the font's page for its character size times the
// letterbox's scale, laid out and drawn back at the logical size. At a scale of 1 the text is drawn as ever.
#pragma once

#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Text.hpp>

namespace capture
{

void drawCrispText(sf::RenderTarget& target, const sf::Text& text);

} // namespace capture
