// Failure reports on Windows: a GUI-subsystem program has no console, so a failure is also shown in a box.
#if !defined(_WIN32)
#error "ReportWin32.cpp is for Windows; other desktops build their own"
#endif

#include "platform/Report.hpp"

#include <windows.h>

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
    MessageBoxA(nullptr, message, programName, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void platform::logProblem(const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    writeLine(message, format, args);
    va_end(args);
}
