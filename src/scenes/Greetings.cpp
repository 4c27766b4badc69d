// The greetings on dark blue, until the soundtrack ends.
#include "app/Intro.hpp"
#include "scenes/Toolkit.hpp"

void Intro::drawGreetings()
{
    if (m_state < Invitation && m_music.getStatus() == sf::SoundSource::Stopped)
        m_state = Invitation;
}
