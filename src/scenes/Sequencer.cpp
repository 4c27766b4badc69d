// The scene sequencer: which routines run in each state; the routines themselves move the state on.
#include "app/Intro.hpp"

void Intro::render()
{
    // Routines of a row run one after another even if an earlier one moved the state on.
    switch (m_state)
    {
    case StartJingle:
        m_timeline->startJingle();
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

Intro::ClockTrack Intro::clockTrack() const
{
    switch (m_state)
    {
    case Question: return ClockTrack::Jingle;
    case Refusals:
    case Title:
    case Scroller:
    case RasterBars:
    case Greetings: return m_timeline->musicFinished() ? ClockTrack::None : ClockTrack::Soundtrack;
    default: return ClockTrack::None;
    }
}
