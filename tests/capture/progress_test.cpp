// The capture's progress bar (capture/Progress.cpp).
#include "capture/Progress.hpp"

#include <gtest/gtest.h>

namespace
{
using namespace capture;

TEST(CaptureProgress, BarShowsFramesSpeedAndTimeLeft)
{
    // 50 of 200 is a quarter, so 2 of 8 cells fill; 75.4 seconds read 1:15.
    EXPECT_EQ(progressBar(50, 200, 2.44, 75.4, 8), "[##------]  50/200 frames  2.4x  1:15 left");
    // 300 of 200 would fill 6 cells, but the bar stops at its 4.
    EXPECT_EQ(progressBar(300, 200, 3.0, 0.0, 4), "[####]  300/200 frames  3.0x  0:00 left");
}
} // namespace
