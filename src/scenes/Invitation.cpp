// The invitation screen with its live countdown.
#include "app/Intro.hpp"
#include "scenes/Toolkit.hpp"

void Intro::drawInvitation()
{
}
