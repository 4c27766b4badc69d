// vimbra-capture's entry: read the command line, then capture the show into a video file.
#include "capture/Capture.hpp"
#include "capture/Options.hpp"
#include "platform/Entry.hpp"
#include "platform/Report.hpp"

#include <cstdio>

int programMain(int argc, char** argv)
{
    platform::setProgramName("vimbra-capture");
    capture::Options options;
    bool help = false;
    std::string error;
    if (!capture::parseOptions(argc, argv, options, help, error))
    {
        platform::reportFailure("%s", error.c_str());
        return 2;
    }
    if (help)
    {
        std::printf("%s\n", capture::usage);
        return 0;
    }
    return capture::runCapture(options);
}
