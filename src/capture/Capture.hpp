// The capture run: the show stepped at 60 Hz into a render texture, each frame and its sound encoded.
#pragma once

#include "capture/Options.hpp"

namespace capture
{

// Returns the process status; every failure has been reported in one line, and a partial file removed.
int runCapture(const Options& options);

} // namespace capture
