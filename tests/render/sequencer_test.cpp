// Scene changes on the music clock: each mark fires at its value and not below, one per frame, only forward.
#include "GlyphCells.hpp"
#include "RenderFixture.hpp"
#include "ShowNumbers.hpp"

namespace
{
const std::array<std::uint8_t, 3>& showBlue = showNumbers().darkBlue;
const sf::Color darkBlue(showBlue[0], showBlue[1], showBlue[2]);
const sf::IntRect wholeFrame(0, 0, 800, 600);

class SequencerTest : public RenderFixture
{
  protected:
    static int renderFrom(int state)
    {
        intro().m_state = state;
        intro().render();
        return intro().m_state;
    }
};

enum class Pin
{
    JustBelow,
    AtLeast
};

struct MarkCase
{
    int from;
    Pin pin;
    float beat;
    int to;
};

std::ostream& operator<<(std::ostream& out, const MarkCase& c)
{
    return out << "state " << c.from << (c.pin == Pin::AtLeast ? " at beat " : " just below beat ") << c.beat;
}

class BeatMarks : public SequencerTest, public ::testing::WithParamInterface<MarkCase>
{
};
} // namespace

TEST_F(SequencerTest, FirstFrameStartsTheJingleAndDrawsNothing)
{
    EXPECT_EQ(renderFrom(StartJingle), Question);
    EXPECT_EQ(intro().m_jingle.getStatus(), sf::SoundSource::Playing);
    EXPECT_EQ(intro().m_music.getStatus(), sf::SoundSource::Stopped);
    EXPECT_EQ(countNot(grabFrame(), wholeFrame, sf::Color::Black), 0);
}

TEST_F(SequencerTest, OtherStatesDrawAndChangeNothing)
{
    pinMusic(20.f);
    for (int state : {int(Stopped), 9, -1, 100})
    {
        EXPECT_EQ(renderFrom(state), state);
        EXPECT_EQ(countNot(grabFrame(), wholeFrame, sf::Color::Black), 0) << "state " << state;
    }
}

TEST_F(SequencerTest, HandOffAtFourSecondsOfJingle)
{
    pinJingle(4.f - 1.f / static_cast<float>(intro().m_jingleBuffer.getSampleRate()));
    ASSERT_LT(intro().jingleTime(), 4.f);
    EXPECT_EQ(renderFrom(Question), Question);
    EXPECT_EQ(intro().m_music.getStatus(), sf::SoundSource::Stopped);

    clearFrame();
    pinJingle(4.f);
    ASSERT_EQ(intro().jingleTime(), 4.f);
    EXPECT_EQ(renderFrom(Question), Refusals);
    EXPECT_EQ(intro().m_jingle.getStatus(), sf::SoundSource::Stopped);
    EXPECT_EQ(intro().m_music.getStatus(), sf::SoundSource::Playing);
    // The call that hands off already draws as in the refusals: no question, only the answer near its rest.
    const sf::Image frame = grabFrame();
    EXPECT_EQ(countNot(frame, {0, 150, 400, 100}, sf::Color::Black), 0);
    EXPECT_GT(countNot(frame, {600, 240, 100, 70}, sf::Color::Black), 0);
}

TEST_F(SequencerTest, HandOffFiresOnceHoweverLateTheFrame)
{
    pinJingle(10.f);
    EXPECT_EQ(renderFrom(Question), Refusals);
    EXPECT_EQ(intro().m_jingle.getStatus(), sf::SoundSource::Stopped);
    EXPECT_EQ(intro().m_music.getStatus(), sf::SoundSource::Playing);
}

TEST_P(BeatMarks, FireAtTheirValueAndNotBelow)
{
    const MarkCase& c = GetParam();
    if (c.pin == Pin::AtLeast)
        pinBeatAtLeast(c.beat);
    else
        pinBeatJustBelow(c.beat);
    EXPECT_EQ(renderFrom(c.from), c.to);
    // Only the change into the greetings turns the background dark blue.
    const bool enteredGreetings = c.from != Greetings && c.to == Greetings;
    EXPECT_EQ(intro().m_background, enteredGreetings ? darkBlue : sf::Color::Black);
}

INSTANTIATE_TEST_SUITE_P(Marks, BeatMarks,
                         ::testing::Values(MarkCase{Refusals, Pin::JustBelow, 16.f, Refusals},
                                           MarkCase{Refusals, Pin::AtLeast, 16.f, Title},
                                           MarkCase{Title, Pin::JustBelow, 48.f, Title},
                                           MarkCase{Title, Pin::AtLeast, 48.f, Scroller},
                                           MarkCase{Scroller, Pin::JustBelow, 51.5f, Scroller},
                                           MarkCase{Scroller, Pin::AtLeast, 51.5f, RasterBars},
                                           MarkCase{RasterBars, Pin::JustBelow, 53.5f, RasterBars},
                                           MarkCase{RasterBars, Pin::AtLeast, 53.5f, Greetings}));

// Marks already behind a state never pull it back, and the scroller's switch to the bars skips the greetings mark.
INSTANTIATE_TEST_SUITE_P(OnlyForward, BeatMarks,
                         ::testing::Values(MarkCase{Scroller, Pin::AtLeast, 53.5f, RasterBars},
                                           MarkCase{RasterBars, Pin::AtLeast, 49.f, RasterBars},
                                           MarkCase{Scroller, Pin::AtLeast, 49.f, Scroller},
                                           MarkCase{Title, Pin::AtLeast, 30.f, Title},
                                           MarkCase{Greetings, Pin::AtLeast, 40.f, Greetings},
                                           MarkCase{Invitation, Pin::AtLeast, 40.f, Invitation}));

TEST_F(SequencerTest, StalledLoopStepsOneStatePerFrame)
{
    pinBeatAtLeast(55.f);
    intro().m_state = Refusals;
    const int expected[] = {Title, Scroller, RasterBars, Greetings, Greetings};
    for (int state : expected)
    {
        intro().render();
        EXPECT_EQ(intro().m_state, state);
    }
}

TEST_F(SequencerTest, PausedNearItsEndTheSoundtrackHasNotFinished)
{
    pinMusic(static_cast<float>(showNumbers().soundtrackSeconds()) - 0.05f);
    EXPECT_EQ(renderFrom(Greetings), Greetings);
}

// A held-up frame loop lets a track play out before its next mark is seen; the library then reads offset 0 and
// "stopped". The show must still reach the invitation, one state per frame, without restarting anything.
using PlayedOut = SequencerTest;
class PlayedOutInState : public SequencerTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(PlayedOutInState, SoundtrackEndedDuringAStallStillReachesTheInvitation)
{
    ASSERT_NO_FATAL_FAILURE(endSoundtrack());
    EXPECT_EQ(timeline().musicOffset(), intro().m_musicBuffer.getDuration());

    intro().m_state = GetParam();
    for (int expected = GetParam() + 1; expected <= Invitation; ++expected)
    {
        intro().render();
        EXPECT_EQ(intro().m_state, expected);
    }
    intro().render();
    EXPECT_EQ(intro().m_state, Invitation);
    EXPECT_EQ(intro().m_music.getStatus(), sf::SoundSource::Stopped) << "the finished soundtrack was restarted";
}

// Every state that waits on a mark of the soundtrack.
INSTANTIATE_TEST_SUITE_P(WaitingStates, PlayedOutInState,
                         ::testing::Values(int(Refusals), int(Title), int(Scroller), int(RasterBars), int(Greetings)));

TEST_F(PlayedOut, JingleEndedDuringAStallStillHandsOver)
{
    timeline().startJingle();
    ASSERT_NO_FATAL_FAILURE(playOut(intro().m_jingle));
    EXPECT_EQ(timeline().jingleOffset(), intro().m_jingleBuffer.getDuration());

    EXPECT_EQ(renderFrom(Question), Refusals);
    EXPECT_EQ(intro().m_music.getStatus(), sf::SoundSource::Playing);
    EXPECT_EQ(intro().m_jingle.getStatus(), sf::SoundSource::Stopped) << "the finished jingle was restarted";
}

TEST_F(SequencerTest, StoppedOrNeverStartedTracksAreNotTakenForFinished)
{
    // Stopped by the hand-over, the jingle reads 0 as before, not its length.
    timeline().startJingle();
    timeline().handOver();
    EXPECT_EQ(timeline().jingleOffset(), sf::Time::Zero);

    // A soundtrack the timeline did not start reads as the library has it, even when stopped.
    SetUp();
    pinMusic(20.f);
    intro().m_music.stop();
    EXPECT_EQ(timeline().musicOffset(), sf::Time::Zero);
    EXPECT_FALSE(timeline().musicFinished());
    EXPECT_EQ(renderFrom(Greetings), Greetings);
}

TEST_F(SequencerTest, QuestionStillRunsInTheFrameThatLeavesTheRefusals)
{
    pinBeatAtLeast(16.f);
    // Look 300 units above the view, where the answer has risen to by beat 16.
    intro().m_window.setView(sf::View(sf::FloatRect(0.f, -300.f, 800.f, 600.f)));
    EXPECT_EQ(renderFrom(Refusals), Title);
    EXPECT_EQ(frameShowsOnly(grabFrame(), intro().m_font, {{"Ja?", 630.f, 80.f}}, sf::Color::Black), "");

    // In the view itself nothing shows: the refusals drew no word in that frame.
    clearFrame();
    EXPECT_EQ(renderFrom(Refusals), Title);
    EXPECT_EQ(countNot(grabFrame(), wholeFrame, sf::Color::Black), 0);
}

// The track each state keeps time with, which the watch on the live sound expects to move: the jingle for the
// question alone, the soundtrack from the refusals to the greetings until it has played out, then none.
TEST_F(SequencerTest, EachStateNamesTheTrackItKeepsTimeWith)
{
    using Track = Intro::ClockTrack;
    const std::vector<std::pair<int, Track>> playing = {
        {Stopped, Track::None},          {StartJingle, Track::None},     {Question, Track::Jingle},
        {Refusals, Track::Soundtrack},   {Title, Track::Soundtrack},     {Scroller, Track::Soundtrack},
        {RasterBars, Track::Soundtrack}, {Greetings, Track::Soundtrack}, {Invitation, Track::None}};
    pinMusic(20.f);
    for (const auto& [state, track] : playing)
    {
        intro().m_state = state;
        EXPECT_EQ(intro().clockTrack(), track) << "state " << state;
    }
    ASSERT_NO_FATAL_FAILURE(endSoundtrack());
    for (const auto& [state, track] : playing)
    {
        intro().m_state = state;
        EXPECT_EQ(intro().clockTrack(), track == Track::Soundtrack ? Track::None : track) << "played out, state " << state;
    }
}
