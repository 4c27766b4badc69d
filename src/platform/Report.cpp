// Failure reports, the same on every platform but for how a failure is shown beyond stderr.
#include "platform/Report.hpp"

#include <cstdarg>
#include <cstdio>

namespace platform
{
// Shows a failure where the viewer will see it, beyond stderr; one file per platform.
void showFailure(const char* program, const char* message);
} // namespace platform

namespace
{
const char* programName = "vimbra-invitation";
std::string lastFailure;

// Formats the message into `message` and writes the line on stderr.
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
    lastFailure = message;
    showFailure(programName, message);
}

std::string platform::takeFailure()
{
    std::string taken;
    taken.swap(lastFailure);
    return taken;
}

void platform::logProblem(const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    writeLine(message, format, args);
    va_end(args);
}
