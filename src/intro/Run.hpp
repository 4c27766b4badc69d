// The intro's run after the prompt: build, decode, frame loop, teardown.
#pragma once

class Intro;

// Decodes the media before the window exists, while the prompt waits for the viewer.
void decodeMediaEarly(Intro& intro);

// Returns the process status: 0 when the viewer ended the show, non-zero when it could not go on. Decodes the
// media once the window shows black, unless decodeMediaEarly did.
int runIntro(Intro& intro, bool fullscreen, bool mediaDecoded);
