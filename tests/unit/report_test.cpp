// The failure line a program shows its own way later (the browser's page): kept once, for one taker.
#include "platform/Report.hpp"

#include <gtest/gtest.h>

TEST(TakeFailure, gives_the_last_reported_line_once)
{
    platform::takeFailure();
    EXPECT_EQ(platform::takeFailure(), "");
    platform::reportFailure("cannot decode the embedded %s", "jingle");
    platform::reportFailure("cannot decode the embedded %s", "soundtrack");
    EXPECT_EQ(platform::takeFailure(), "cannot decode the embedded soundtrack");
    EXPECT_EQ(platform::takeFailure(), "");
    // A problem only logged is no failure.
    platform::logProblem("the page opener failed");
    EXPECT_EQ(platform::takeFailure(), "");
}
