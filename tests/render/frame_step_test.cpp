// One frame of the show through FrameStep, on the window and on a texture as the capture draws: the scenes draw on
// a cleared picture, the present shows it, and then leaves the next one cleared to the background through the view.
#include "GlyphCells.hpp"
#include "RenderFixture.hpp"
#include "ShowNumbers.hpp"

#include "show/FrameStep.hpp"

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderTexture.hpp>

namespace
{
const std::array<std::uint8_t, 3>& showBlue = showNumbers().darkBlue;
const sf::Color darkBlue(showBlue[0], showBlue[1], showBlue[2]);

class FrameStepTest : public RenderFixture
{
  protected:
    // The greetings on dark blue, their clock pinned mid-scene.
    void SetUp() override
    {
        RenderFixture::SetUp();
        intro().m_state = Greetings;
        intro().m_background = darkBlue;
        pinMusic(32.f);
    }
    void TearDown() override
    {
        intro().m_target = &intro().m_window;
        RenderFixture::TearDown();
    }

    static const ExpectedGlyph& heading()
    {
        static const ExpectedGlyph glyph{sf::String(texts::greetingsHeading), 250.f, 100.f, 40};
        return glyph;
    }
};

TEST_F(FrameStepTest, TheWindowsFrameIsPresentedAndTheNextClearedToTheBackground)
{
    Intro& in = intro();
    show::FrameStep frame(in);
    EXPECT_TRUE(frame.step());

    // What is left to draw on is the next frame's picture: the background alone, none of the greetings.
    const sf::Image next = grabFrame();
    EXPECT_EQ(countNot(next, {0, 0, 800, 600}, darkBlue), 0);
    EXPECT_EQ(in.m_window.getView().getViewport(), in.m_view.getViewport());
}

TEST_F(FrameStepTest, ATexturesFrameIsReadBackBeforeItsPresentClearsIt)
{
    Intro& in = intro();
    sf::RenderTexture texture;
    ASSERT_TRUE(texture.create(800, 600));
    // Whatever the texture held before the first frame does not show in it.
    sf::RectangleShape stale(sf::Vector2f(800.f, 600.f));
    stale.setFillColor(sf::Color::Red);
    texture.draw(stale);
    in.m_target = &texture;

    sf::Image shown;
    int shows = 0;
    show::FrameStep frame(in,
                          [&]
                          {
                              texture.display();
                              shown = texture.getTexture().copyToImage();
                              ++shows;
                          });
    EXPECT_TRUE(frame.step());

    ASSERT_EQ(shows, 1);
    EXPECT_TRUE(cellHasColour(shown, in.m_font, heading(), sf::Color::White));
    EXPECT_EQ(shown.getPixel(5, 595), darkBlue);
    texture.display();
    const sf::Image next = texture.getTexture().copyToImage();
    EXPECT_EQ(countNot(next, {0, 0, 800, 600}, darkBlue), 0);
    EXPECT_EQ(texture.getView().getViewport(), in.m_view.getViewport());
}

} // namespace
