// The multimedia library's error stream during start-up: held back until the run is known to go on.
#pragma once

namespace library_log
{
// From now on the library's diagnostics are kept, not written.
void hold();
// Writes what was kept on stderr and lets later diagnostics straight through.
void release();
// Writes only the first line kept, the library's own reason, and drops all later diagnostics: a run without
// an audio device would otherwise report every failing OpenAL call, several a frame.
void keepReasonOnly();
} // namespace library_log
