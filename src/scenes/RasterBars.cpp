// Twelve raster bars swinging behind the scroller.
#include "app/Intro.hpp"
#include "scenes/Toolkit.hpp"

void Intro::drawRasterBars()
{
}
