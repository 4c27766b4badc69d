// Rainbow colours: hue reduction, sectors, clamping and truncation of each channel.
#include "scenes/Toolkit.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace
{
struct HsvCase
{
    int hue;
    float saturation;
    float value;
    sf::Color expected;
};

std::ostream& operator<<(std::ostream& out, const HsvCase& c)
{
    return out << "hue " << c.hue << " s " << c.saturation << " v " << c.value;
}

class HsvColorTest : public ::testing::TestWithParam<HsvCase>
{
};
} // namespace

TEST_P(HsvColorTest, GivesTheOpaqueColourOfTheHue)
{
    const HsvCase& c = GetParam();
    const sf::Color got = hsvColor(c.hue, c.saturation, c.value);
    EXPECT_EQ(int(got.r), int(c.expected.r));
    EXPECT_EQ(int(got.g), int(c.expected.g));
    EXPECT_EQ(int(got.b), int(c.expected.b));
    EXPECT_EQ(int(got.a), 255);
}

// Full saturation and value round the wheel; 30 and 90 land on 127.5 and must truncate to 127.
// Negative hues wrap from the top (-272 is 88; the extremes of int are 232 and 127).
INSTANTIATE_TEST_SUITE_P(Wheel, HsvColorTest,
                         ::testing::Values(HsvCase{0, 1, 1, {255, 0, 0}}, HsvCase{1, 1, 1, {255, 4, 0}},
                                           HsvCase{30, 1, 1, {255, 127, 0}}, HsvCase{60, 1, 1, {255, 255, 0}},
                                           HsvCase{90, 1, 1, {127, 255, 0}}, HsvCase{120, 1, 1, {0, 255, 0}},
                                           HsvCase{180, 1, 1, {0, 255, 255}}, HsvCase{240, 1, 1, {0, 0, 255}},
                                           HsvCase{300, 1, 1, {255, 0, 255}}, HsvCase{359, 1, 1, {255, 0, 4}},
                                           HsvCase{360, 1, 1, {255, 0, 0}}, HsvCase{720, 1, 1, {255, 0, 0}},
                                           HsvCase{-1, 1, 1, {255, 0, 4}}, HsvCase{-30, 1, 1, {255, 0, 127}},
                                           HsvCase{-360, 1, 1, {255, 0, 0}}, HsvCase{-272, 1, 1, {135, 255, 0}},
                                           HsvCase{INT_MIN, 1, 1, {0, 34, 255}}, HsvCase{INT_MAX, 1, 1, {0, 255, 29}}));

// Out-of-range saturation and value are clamped before use, whatever the hue.
INSTANTIATE_TEST_SUITE_P(Clamping, HsvColorTest,
                         ::testing::Values(HsvCase{0, 0.5f, 0.5f, {127, 63, 63}}, HsvCase{0, 2, -1, {0, 0, 0}},
                                           HsvCase{200, 2, -1, {0, 0, 0}}, HsvCase{0, -3, 3, {255, 255, 255}},
                                           HsvCase{137, -3, 3, {255, 255, 255}}, HsvCase{-45, -3, 3, {255, 255, 255}}));
