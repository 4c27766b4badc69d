// The intro's run after the prompt: build, decode, frame loop, teardown.
#pragma once

#include "sound/FlacDecode.hpp"

class Intro;

// Both tracks decoded before any sound exists, so before the audio device opens.
struct EarlyMedia
{
    sound::DecodedFlac soundtrack;
    sound::DecodedFlac jingle;
    bool soundtrackDecoded = false;
    bool jingleDecoded = false;
};

// Decodes the tracks while the prompt waits for the viewer; opens no device.
EarlyMedia decodeMediaEarly();

// Returns the process status: 0 when the viewer ended the show, non-zero when it could not go on. Decodes the
// media once the window shows black, unless they were decoded early.
int runIntro(Intro& intro, bool fullscreen, EarlyMedia* early);
