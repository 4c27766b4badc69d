// The one line a run that cannot go on leaves for the viewer.
#pragma once

#include <string>

namespace platform
{
// Names the program in every report; set once at start-up by each program.
void setProgramName(const char* name);

// Writes "<program>: <message>" on stderr; GUI platforms without a console also show it in a box.
void reportFailure(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The message of the last reportFailure since the last call, "" when none: for a program that shows a failure
// its own way, later than where it was found.
std::string takeFailure();

// Writes "<program>: <message>" on stderr only: for a nicety that failed while the show goes on.
void logProblem(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
} // namespace platform
