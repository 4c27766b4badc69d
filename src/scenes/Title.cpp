// The title word and the date line in their rainbows.
#include "app/Intro.hpp"
#include "scenes/Toolkit.hpp"

void Intro::drawTitle()
{
    sf::Text text = makeSceneText(m_font, 30);
    if (m_state < Scroller && beatPosition() >= 48.f)
        m_state = Scroller;
}
