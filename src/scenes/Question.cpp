// The question "Imbra?" typed out on the jingle, the answer, and the hand-off to the soundtrack.
#include "app/Intro.hpp"
#include "scenes/Toolkit.hpp"

void Intro::drawQuestion()
{
    if (m_state < Refusals && jingleTime() >= 4.0f)
    {
        m_state = Refusals;
        m_jingle.stop();
        m_music.play();
    }
}
