// Failure reports on POSIX desktops: stderr is where a launcher or a terminal shows them.
#if defined(_WIN32)
#error "ReportPosix.cpp is for POSIX desktops; Windows builds ReportWin32.cpp"
#endif

#include "platform/Report.hpp"

#include <cstdarg>
#include <cstdio>

namespace
{
const char* programName = "vimbra-invitation";

// Formats into `message` (kept for a box) and writes the line.
void writeLine(char (&message)[512], const char* format, va_list args)
{
    std::vsnprintf(message, sizeof(message), format, args);
    std::fprintf(stderr, "%s: %s\n", programName, message);
}
} // namespace

void platform::setProgramName(const char* name)
{
    programName = name;
}

void platform::reportFailure(const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    writeLine(message, format, args);
    va_end(args);
}

void platform::logProblem(const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    writeLine(message, format, args);
    va_end(args);
}
