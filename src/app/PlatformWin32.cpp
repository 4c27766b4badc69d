// Process-wide settings for Windows.
#if !defined(_WIN32)
#error "PlatformWin32.cpp is for Windows; other desktops build their own"
#endif

#include "app/Platform.hpp"

void tuneMemoryAllocator()
{
    // The Windows heap has no adaptive threshold to pin.
}
