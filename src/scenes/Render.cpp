// The scene sequencer: which routines run in each state, and the music clock they read.
#include "app/Intro.hpp"
#include "scenes/Clock.hpp"

float Intro::jingleTime() const
{
    return m_jingle.getPlayingOffset().asSeconds();
}

float Intro::beatPosition() const
{
    return clock_math::beatPositionAt(m_music.getPlayingOffset().asSeconds(), m_bpm);
}

std::uint64_t Intro::barIndex() const
{
    return clock_math::barIndexAt(beatPosition());
}

void Intro::render()
{
    // Routines of a row run one after another even if an earlier one moved the state on.
    switch (m_state)
    {
    case StartJingle:
        m_jingle.play();
        m_state = Question;
        break;
    case Question: drawQuestion(); break;
    case Refusals:
        drawRefusals();
        drawQuestion();
        break;
    case Title: drawTitle(); break;
    case Scroller:
        drawScroller();
        drawTitle();
        break;
    case RasterBars:
        drawRasterBars();
        drawScroller();
        drawTitle();
        break;
    case Greetings: drawGreetings(); break;
    case Invitation: drawInvitation(); break;
    default: break;
    }
}
