// The greetings on dark blue, until the soundtrack ends.
#include "app/Intro.hpp"
#include "scenes/Toolkit.hpp"

namespace
{
constexpr unsigned int headingSize = 40;
const gfx::Vector2f headingPosition(250.f, 100.f);
constexpr unsigned int blockSize = 20;
const gfx::Vector2f blockPosition(50.f, 200.f);
} // namespace

void Intro::drawGreetings()
{
    // The frame that finds the soundtrack ended still shows the greetings; the invitation follows.
    if (m_state < Invitation && m_timeline->musicFinished())
        m_state = Invitation;

    gfx::Text text = makeSceneText(m_font, headingSize);
    drawString(*m_target, text, headingPosition.x, headingPosition.y, narrowString(texts::greetingsHeading));

    // One multi-line text: the font's own advance and line spacing lay the block out.
    text.setCharacterSize(blockSize);
    drawString(*m_target, text, blockPosition.x, blockPosition.y, narrowString(texts::greetingsBlock));
}

void Intro::skipToInvitation()
{
    m_background = greetingsBackground;
    if (m_state < Invitation)
        m_state = Invitation;
}
