// One frame of the show and what it found of the sound.
#include "show/FrameStep.hpp"

#include "app/Intro.hpp"
#include "platform/Report.hpp"

#include <utility>

namespace
{
// The watch's names for the tracks; none while no track should be moving.
enum Track : int
{
    NoTrack = show::StallWatch::noTrack,
    JingleTrack = 1,
    SoundtrackTrack = 2
};

Track playingTrack(const Intro& intro)
{
    if (intro.m_state == Question)
        return JingleTrack;
    if (intro.m_state >= Refusals && intro.m_state < Invitation && !intro.m_timeline->musicFinished())
        return SoundtrackTrack;
    return NoTrack;
}

gfx::Time trackOffset(const Intro& intro, Track track)
{
    switch (track)
    {
    case JingleTrack: return intro.m_timeline->jingleOffset();
    case SoundtrackTrack: return intro.m_timeline->musicOffset();
    case NoTrack: break;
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

FrameStep::FrameStep(Intro& intro) : m_intro(intro), m_present([&intro] { intro.present(); })
{
}

FrameStep::FrameStep(Intro& intro, std::function<void()> present)
    : m_intro(intro), m_present(std::move(present)), m_live(false)
{
}

FrameVerdict FrameStep::step(gfx::Time now)
{
    if (m_live)
        m_intro.handleEvents();
    m_intro.render();
    m_present();
    if (!m_live)
        return FrameVerdict::Running;

    const FrameVerdict sound = watchSound(now);
    if (sound != FrameVerdict::Running)
        return sound;
    return m_intro.isRunning() ? FrameVerdict::Running : FrameVerdict::Ended;
}

FrameVerdict FrameStep::watchSound(gfx::Time now)
{
    // The first frame started the jingle; one that does not play would leave the music clock standing.
    if (m_firstFrame)
    {
        m_firstFrame = false;
        if (!m_intro.m_liveTimeline.audioWorks())
            return FrameVerdict::AudioNeverStarted;
    }
    if (m_silent)
        return FrameVerdict::Running;
    const Track track = playingTrack(m_intro);
    switch (m_watch.look(track, trackOffset(m_intro, track), now))
    {
    case StallWatch::Fine: return FrameVerdict::Running;
    case StallWatch::NeverPlayed: return FrameVerdict::DevicePlaysNothing;
    case StallWatch::Stalled: break;
    }
    goOnWithoutSound(m_intro);
    m_silent = true;
    return FrameVerdict::DeviceStopped;
}

void FrameStep::forgetStillness(gfx::Time now)
{
    m_watch.restartAt(now);
}

} // namespace show
