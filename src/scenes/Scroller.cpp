// The rainbow sine scroller that breaks into wild jumps.
#include "app/Intro.hpp"
#include "scenes/Toolkit.hpp"

void Intro::drawScroller()
{
    if (m_state < RasterBars && beatPosition() >= 51.5f)
    {
        m_state = RasterBars;
    }
    else if (m_state < Greetings && beatPosition() >= 53.5f)
    {
        m_state = Greetings;
        m_background = sf::Color(0, 8, 47, 255);
    }
}
