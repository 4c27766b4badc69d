// WinMain: the entry point of a GUI-subsystem program, so no console window opens beside the intro.
#if !defined(_WIN32)
#error "EntryWin32.cpp is for Windows; other desktops build their own"
#endif

#include "platform/Entry.hpp"

#include <windows.h>

#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return programMain(__argc, __argv);
}
