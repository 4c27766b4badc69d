// What a frame loop watches of the show's sound, shared by the programs that play it live.
#pragma once

#include "gfx/System.hpp"
#include "intro/StallWatch.hpp"

class Intro;

// One look of the stall watch at the track that should be moving now, at the frame's time.
StallWatch::Verdict lookAtPlayingTrack(Intro& intro, StallWatch& watch, gfx::Time now);

// The device took sound and then stopped: the rest of the show cannot keep time with the music, but the
// invitation needs none, so the viewer still gets it, silent, as after a track that played out.
void goOnWithoutSound(Intro& intro);
