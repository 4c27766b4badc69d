// The watch on a live show's sound.
#include "show/SoundWatch.hpp"

#include "app/Intro.hpp"
#include "platform/Report.hpp"

namespace
{
gfx::Time offsetOf(const Intro& intro, Intro::ClockTrack track)
{
    switch (track)
    {
    case Intro::ClockTrack::Jingle: return intro.m_timeline->jingleOffset();
    case Intro::ClockTrack::Soundtrack: return intro.m_timeline->musicOffset();
    case Intro::ClockTrack::None: break;
    }
    return gfx::Time::Zero;
}

// The rest of the show cannot keep time with a stopped device, but the invitation needs no music: the viewer
// still gets it, silent, as after a track that played out.
void goOnWithoutSound(Intro& intro)
{
    platform::logProblem("the audio output stopped playing; going on to the invitation without sound");
    intro.m_jingle.stop();
    intro.m_music.stop();
    intro.skipToInvitation();
}
} // namespace

namespace show
{

static_assert(static_cast<int>(Intro::ClockTrack::None) == StallWatch::noTrack,
              "the watch's no track is the scenes' none");

SoundWatch::SoundWatch(Intro& intro) : m_intro(intro)
{
}

FrameVerdict SoundWatch::judge(bool running, gfx::Time now)
{
    // The first frame started the jingle; one that does not play would leave the music clock standing.
    if (m_firstFrame)
    {
        m_firstFrame = false;
        if (!m_intro.m_liveTimeline.audioWorks())
            return FrameVerdict::AudioNeverStarted;
    }
    if (!m_silent)
    {
        const Intro::ClockTrack track = m_intro.clockTrack();
        switch (m_watch.look(static_cast<int>(track), offsetOf(m_intro, track), now))
        {
        case StallWatch::Fine: break;
        case StallWatch::NeverPlayed: return FrameVerdict::DevicePlaysNothing;
        case StallWatch::Stalled:
            goOnWithoutSound(m_intro);
            m_silent = true;
            return FrameVerdict::DeviceStopped;
        }
    }
    if (running)
        return FrameVerdict::Running;
    return m_silent ? FrameVerdict::EndedWithoutSound : FrameVerdict::Ended;
}

} // namespace show
