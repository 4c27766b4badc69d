// One frame of the show.
#include "show/FrameStep.hpp"

#include "app/Intro.hpp"

#include <utility>

namespace show
{

FrameStep::FrameStep(Intro& intro) : m_intro(intro), m_present([&intro] { intro.m_window.display(); })
{
}

FrameStep::FrameStep(Intro& intro, std::function<void()> present) : m_intro(intro), m_present(std::move(present))
{
}

bool FrameStep::step()
{
    m_intro.handleEvents();
    // Each picture begins afresh, so a program may read the last one back after its present.
    m_intro.m_target->clear(m_intro.m_background);
    m_intro.m_target->setView(m_intro.m_view);
    m_intro.render();
    m_present();
    return m_intro.isRunning();
}

} // namespace show
