// One frame of the show.
#include "show/FrameStep.hpp"

#include "app/Intro.hpp"

#include <utility>

namespace show
{

FrameStep::FrameStep(Intro& intro) : m_intro(intro), m_present([&intro] { intro.present(); })
{
}

FrameStep::FrameStep(Intro& intro, std::function<void()> show)
    : m_intro(intro), m_present([&intro, show = std::move(show)] { intro.present(*intro.m_target, show); })
{
}

bool FrameStep::step()
{
    // Each present leaves the next picture cleared; the first has no present before it (what came before, the
    // window's black frame or a warm-up, leaves an undefined buffer), so it is cleared here.
    if (!m_begun)
    {
        m_intro.m_target->clear(m_intro.m_background);
        m_intro.m_target->setView(m_intro.m_view);
        m_begun = true;
    }
    m_intro.handleEvents();
    m_intro.render();
    m_present();
    return m_intro.isRunning();
}

} // namespace show
