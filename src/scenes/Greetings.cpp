// The greetings on dark blue, until the soundtrack ends.
#include "app/Intro.hpp"
#include "scenes/Toolkit.hpp"

#include <locale>

namespace
{
constexpr unsigned int headingSize = 40;
const sf::Vector2f headingPosition(250.f, 100.f);
constexpr unsigned int blockSize = 20;
const sf::Vector2f blockPosition(50.f, 200.f);
} // namespace

void Intro::drawGreetings()
{
    // The frame that finds the soundtrack ended still shows the greetings; the invitation follows.
    if (m_state < Invitation && m_music.getStatus() == sf::SoundSource::Stopped)
        m_state = Invitation;

    sf::Text text = makeSceneText(m_font, headingSize);
    text.setPosition(headingPosition);
    text.setString(sf::String(texts::greetingsHeading, std::locale()));
    m_window.draw(text, sf::RenderStates::Default);

    // One multi-line text: the font's own advance and line spacing lay the block out.
    text.setCharacterSize(blockSize);
    text.setPosition(blockPosition);
    text.setString(sf::String(texts::greetingsBlock, std::locale()));
    m_window.draw(text, sf::RenderStates::Default);
}
