// A real intro in a real 800 x 600 window, with the music clock pinned and the frame read back.
#include "RenderFixture.hpp"

#include "scenes/Clock.hpp"

#include <cmath>
#include <cstdlib>

std::unique_ptr<Intro> RenderFixture::s_intro;

void RenderFixture::SetUpTestSuite()
{
    // Real mixing without a sound card, even when the runner did not say so; an explicit choice wins.
    // Without any device the playing offsets would stay 0 and the clock could not be pinned.
    setenv("ALSOFT_DRIVERS", "null", 0);
    s_intro = std::make_unique<Intro>();
    s_intro->setTitle("render test");
    s_intro->start(false);
    s_intro->loadJingleAndFont();
    ASSERT_NE(s_intro->m_state, Stopped) << "media failed to decode";
}

void RenderFixture::TearDownTestSuite()
{
    s_intro.reset();
}

void RenderFixture::SetUp()
{
    Intro& in = intro();
    in.m_jingle.stop();
    in.m_music.stop();
    in.m_state = StartJingle;
    in.m_background = sf::Color::Black;
    in.m_scrollX = 800;
    in.m_view = Application::letterboxView(in.m_view, 800, 600);
    in.m_window.setView(in.m_view);
    m_timeline = std::make_unique<LiveTimeline>(in.m_jingle, in.m_music);
    in.m_timeline = m_timeline.get();
    clearFrame();
}

void RenderFixture::TearDown()
{
    intro().m_timeline = &intro().m_liveTimeline;
}

void RenderFixture::playOut(sf::Sound& sound)
{
    sound.setPlayingOffset(sound.getBuffer()->getDuration() - sf::milliseconds(60));
    for (int i = 0; i < 400 && sound.getStatus() != sf::SoundSource::Stopped; ++i)
        sf::sleep(sf::milliseconds(5));
    ASSERT_EQ(sound.getStatus(), sf::SoundSource::Stopped) << "the track did not play out";
    ASSERT_EQ(sound.getPlayingOffset(), sf::Time::Zero) << "the library no longer reads a finished track as 0";
}

void RenderFixture::endSoundtrack()
{
    timeline().startJingle();
    ASSERT_TRUE(timeline().audioWorks());
    timeline().handOver();
    playOut(intro().m_music);
}

void RenderFixture::pin(sf::Sound& sound, float seconds)
{
    sound.play();
    sound.pause();
    sound.setPlayingOffset(sf::seconds(seconds));
}

double RenderFixture::secondsPerBeat()
{
    return 60.0 / static_cast<double>(intro().m_bpm);
}

unsigned int RenderFixture::sampleRate()
{
    return intro().m_musicBuffer.getSampleRate();
}

// A clock that does not follow the pinned offset (no audio device) would otherwise keep these loops going.
constexpr int pinSteps = 64;

void RenderFixture::pinBeatAtLeast(float beat)
{
    // The source holds whole samples, so step sample by sample until the clock reads the mark.
    long sample = static_cast<long>(std::floor(beat * secondsPerBeat() * sampleRate())) - 2;
    int steps = 0;
    do
    {
        pinMusic(static_cast<float>(sample) / static_cast<float>(sampleRate()));
        ++sample;
        ASSERT_LT(++steps, pinSteps) << "the soundtrack's clock does not follow the pinned offset";
    } while (intro().beatPosition() < beat);
}

void RenderFixture::pinBeatJustBelow(float beat)
{
    long sample = static_cast<long>(std::ceil(beat * secondsPerBeat() * sampleRate())) + 2;
    int steps = 0;
    do
    {
        pinMusic(static_cast<float>(sample) / static_cast<float>(sampleRate()));
        --sample;
        ASSERT_LT(++steps, pinSteps) << "the soundtrack's clock does not follow the pinned offset";
    } while (intro().beatPosition() >= beat);
}

void RenderFixture::clearFrame()
{
    intro().m_window.clear(intro().m_background);
    intro().m_window.setView(intro().m_view);
}

sf::Image RenderFixture::grabFrame()
{
    sf::Texture texture;
    const sf::Vector2u size = intro().m_window.getSize();
    texture.create(size.x, size.y);
    texture.update(intro().m_window);
    return texture.copyToImage();
}

int RenderFixture::countNot(const sf::Image& frame, sf::IntRect area, sf::Color colour)
{
    int count = 0;
    for (int y = area.top; y < area.top + area.height; ++y)
        for (int x = area.left; x < area.left + area.width; ++x)
            if (x >= 0 && y >= 0 && x < static_cast<int>(frame.getSize().x) &&
                y < static_cast<int>(frame.getSize().y) &&
                frame.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y)) != colour)
                ++count;
    return count;
}
