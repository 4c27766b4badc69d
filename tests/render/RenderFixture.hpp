// A real intro in a real 800 x 600 window, with the music clock pinned and the frame read back.
#pragma once

#include "app/Intro.hpp"

#include <gtest/gtest.h>

#include <memory>

class RenderFixture : public ::testing::Test
{
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // Each test starts from a fresh scene state, black background, scroller at 800, both sounds stopped, and a
    // live timeline that has started nothing yet.
    void SetUp() override;
    void TearDown() override;

    static Intro& intro() { return *s_intro; }

    // Pins a sound's playing offset: a paused source keeps it, so every read of the clock returns it.
    static void pin(sf::Sound& sound, float seconds);
    static void pinJingle(float seconds) { pin(intro().m_jingle, seconds); }
    static void pinMusic(float seconds) { pin(intro().m_music, seconds); }
    // Pins the soundtrack so that the beat position reads at least (or just below) the given value.
    static void pinBeatAtLeast(float beat);
    static void pinBeatJustBelow(float beat);
    // The soundtrack's tempo and sample rate, as the intro has them.
    static double secondsPerBeat();
    static unsigned int sampleRate();

    // Clears to the background with the view set, as the previous frame's present would have.
    static void clearFrame();
    // What the scenes drew so far this frame, before it is shown.
    static sf::Image grabFrame();
    // Counts pixels in a logical rectangle (the window is 800 x 600, so logical = pixel) that differ from the given
    // colour.
    static int countNot(const sf::Image& frame, sf::IntRect area, sf::Color colour);

    // The timeline the scenes read in this test: a fresh live one.
    LiveTimeline& timeline() { return *m_timeline; }
    // Lets a track really play to its end (not stop()) from just before it; the library then reads it as 0.
    static void playOut(sf::Sound& sound);
    // The soundtrack started through the timeline, as the hand-over does, and played to its end.
    void endSoundtrack();

  private:
    static std::unique_ptr<Intro> s_intro;
    std::unique_ptr<LiveTimeline> m_timeline;
};
