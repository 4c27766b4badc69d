// What a frame loop watches of the show's sound: the track that should be moving and its offset.
#include "intro/ShowWatch.hpp"

#include "app/Intro.hpp"
#include "platform/Report.hpp"

namespace
{
// The track that should be moving now: 1 the jingle, 2 the soundtrack, 0 none.
int playingTrack(Intro& intro)
{
    if (intro.m_state == Question)
        return 1;
    if (intro.m_state >= Refusals && intro.m_state < Invitation && !intro.m_timeline->musicFinished())
        return 2;
    return 0;
}

gfx::Time trackOffset(Intro& intro, int track)
{
    if (track == 1)
        return intro.m_timeline->jingleOffset();
    return track == 2 ? intro.m_timeline->musicOffset() : gfx::Time::Zero;
}
} // namespace

StallWatch::Verdict lookAtPlayingTrack(Intro& intro, StallWatch& watch, gfx::Time now)
{
    const int track = playingTrack(intro);
    return watch.look(track, trackOffset(intro, track), now);
}

void goOnWithoutSound(Intro& intro)
{
    platform::logProblem("the audio output stopped playing; going on to the invitation without sound");
    intro.m_jingle.stop();
    intro.m_music.stop();
    intro.skipToInvitation();
}
