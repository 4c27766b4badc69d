// The 4:3 picture is centred in any window, with bars on the long sides.
#include "app/Application.hpp"

#include <gtest/gtest.h>

namespace
{
// Gives Application::letterboxView a view of 800 by 600 units and a window size, then checks the
// viewport it returns, whose four numbers are fractions of the window. The table covers windows of
// the same shape, wider and taller, and a separate test covers sizes with a zero side.
struct LetterboxCase
{
    int width;
    int height;
    sf::FloatRect viewport;
};

class LetterboxTest : public ::testing::TestWithParam<LetterboxCase>
{
};

// A new view's viewport is the whole window, so any bars in a result come from letterboxView.
sf::View logicalView()
{
    sf::View view;
    view.setSize(800.f, 600.f);
    view.setCenter(400.f, 300.f);
    return view;
}
} // namespace

TEST_P(LetterboxTest, ViewportCentresThePicture)
{
    const LetterboxCase& c = GetParam();
    const sf::View view = Application::letterboxView(logicalView(), c.width, c.height);
    const sf::FloatRect v = view.getViewport();
    EXPECT_NEAR(v.left, c.viewport.left, 1e-6);
    EXPECT_NEAR(v.top, c.viewport.top, 1e-6);
    EXPECT_NEAR(v.width, c.viewport.width, 1e-6);
    EXPECT_NEAR(v.height, c.viewport.height, 1e-6);
    // Only the viewport changes.
    EXPECT_EQ(view.getSize(), sf::Vector2f(800.f, 600.f));
    EXPECT_EQ(view.getCenter(), sf::Vector2f(400.f, 300.f));
}

// At 1000 by 600 the picture is 800 wide: 0.8 of the window, with 0.1 left on either side. At 1280
// by 1024 it is 960 high: 0.9375, with 0.03125 above and below.
INSTANTIATE_TEST_SUITE_P(WindowSizes, LetterboxTest,
                         ::testing::Values(LetterboxCase{800, 600, {0.f, 0.f, 1.f, 1.f}},
                                           LetterboxCase{1024, 768, {0.f, 0.f, 1.f, 1.f}},
                                           LetterboxCase{1000, 600, {0.1f, 0.f, 0.8f, 1.f}},
                                           LetterboxCase{1920, 1080, {0.125f, 0.f, 0.75f, 1.f}},
                                           LetterboxCase{800, 800, {0.f, 0.125f, 1.f, 0.75f}},
                                           LetterboxCase{1280, 1024, {0.f, 0.03125f, 1.f, 0.9375f}},
                                           LetterboxCase{600, 800, {0.f, 0.21875f, 1.f, 0.5625f}}));

TEST(LetterboxZeroSize, KeepsTheCurrentViewport)
{
    // Starting from a viewport with bars tells keeping it apart from a reset to the full window.
    const sf::View wide = Application::letterboxView(logicalView(), 1000, 600);
    for (const sf::Vector2i size : {sf::Vector2i(0, 600), sf::Vector2i(800, 0), sf::Vector2i(0, 0)})
    {
        const sf::FloatRect v = Application::letterboxView(wide, size.x, size.y).getViewport();
        EXPECT_NEAR(v.left, 0.1f, 1e-6) << size.x << "x" << size.y;
        EXPECT_FLOAT_EQ(v.top, 0.f);
        EXPECT_FLOAT_EQ(v.width, 0.8f);
        EXPECT_FLOAT_EQ(v.height, 1.f);
    }
}
