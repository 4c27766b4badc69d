// The four refusal words, one per bar of the soundtrack's opening.
#include "app/Intro.hpp"
#include "scenes/Toolkit.hpp"

void Intro::drawRefusals()
{
    if (barIndex() >= 4)
    {
        m_state = Title;
        return;
    }
}
