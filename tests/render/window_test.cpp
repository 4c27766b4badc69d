// The shell's window: its view, a resize, and what present leaves behind.
#include "RenderFixture.hpp"
#include "ShowNumbers.hpp"

using WindowTest = RenderFixture;

TEST_F(WindowTest, ResizeReletterboxesTheView)
{
    Intro& in = intro();
    in.m_window.setSize({1000, 600});
    // The X server answers with a Resized event; the frame's event step picks it up.
    sf::Clock waited;
    while (in.m_view.getViewport().width == 1.f && waited.getElapsedTime() < sf::seconds(3.f))
    {
        in.handleEvents();
        sf::sleep(sf::milliseconds(10));
    }
    const sf::FloatRect v = in.m_view.getViewport();
    EXPECT_NEAR(v.left, 0.1f, 1e-6);
    EXPECT_FLOAT_EQ(v.top, 0.f);
    EXPECT_FLOAT_EQ(v.width, 0.8f);
    EXPECT_FLOAT_EQ(v.height, 1.f);
    EXPECT_EQ(in.m_view.getSize(), sf::Vector2f(800.f, 600.f));

    in.m_window.setSize({800, 600});
    waited.restart();
    while (in.m_view.getViewport().width != 1.f && waited.getElapsedTime() < sf::seconds(3.f))
    {
        in.handleEvents();
        sf::sleep(sf::milliseconds(10));
    }
    EXPECT_FLOAT_EQ(in.m_view.getViewport().width, 1.f);
}

TEST_F(WindowTest, WindowedModeIsAnOpen800By600WindowAtSixtyFrames)
{
    EXPECT_TRUE(intro().m_window.isOpen());
    EXPECT_EQ(intro().m_window.getSize(), sf::Vector2u(800, 600));
    EXPECT_EQ(intro().m_view.getCenter(), sf::Vector2f(400.f, 300.f));
    EXPECT_TRUE(intro().isRunning());

    // The frame limit holds presents to one per 1/60 s; unlimited, llvmpipe shows these blank frames in a few
    // milliseconds each. A busy machine only makes them slower, so the bound is safe under load.
    constexpr int intervals = 30;
    intro().present();
    const sf::Clock elapsed;
    for (int i = 0; i < intervals; ++i)
        intro().present();
    EXPECT_GE(elapsed.getElapsedTime().asSeconds(), 0.9f * intervals / static_cast<float>(stage::frameRate));
}

TEST_F(WindowTest, PresentClearsToTheBackgroundForTheNextFrame)
{
    Intro& in = intro();
    const auto& [r, g, b] = showNumbers().darkBlue;
    const sf::Color darkBlue(r, g, b);
    in.m_background = darkBlue;
    in.present();
    const sf::Image frame = grabFrame();
    EXPECT_EQ(frame.getPixel(5, 5), darkBlue);
    EXPECT_EQ(frame.getPixel(795, 595), darkBlue);
}
