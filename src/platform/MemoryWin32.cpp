// Process-wide settings for Windows.
#if !defined(_WIN32)
#error "MemoryWin32.cpp is for Windows; other desktops build their own"
#endif

#include "platform/Memory.hpp"

void tuneMemoryAllocator()
{
    // The Windows heap has no adaptive threshold to pin.
}

void discardPages(const void*, std::size_t)
{
    // Nothing: only the Linux intro discards its copies, which OpenAL does not play from.
}
