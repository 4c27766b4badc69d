// How a failure is shown on Windows: a GUI-subsystem program has no console, so in a message box too.
#if !defined(_WIN32)
#error "ReportWin32.cpp is for Windows; other desktops build their own"
#endif

#include <windows.h>

namespace platform
{
void showFailure(const char* program, const char* message)
{
    MessageBoxA(nullptr, message, program, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
} // namespace platform
