// The intro's run after the prompt: build, decode, frame loop, teardown.
#pragma once

class Intro;

// Returns the process status: 0 when the viewer ended the show, non-zero when it could not go on.
int runIntro(Intro& intro, bool fullscreen);
