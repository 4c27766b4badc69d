// Process-wide settings for POSIX desktops.
#if defined(_WIN32)
#error "MemoryPosix.cpp is for POSIX desktops; Windows builds MemoryWin32.cpp"
#endif

#include "platform/Memory.hpp"

// A C library header first: __GLIBC__ is defined only once one is in (without it the setting below was
// compiled out, unseen, and the driver's 1 MiB vertex buffers went into the main heap, see below).
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void tuneMemoryAllocator()
{
#if defined(__GLIBC__)
    // glibc raises its mmap threshold each time a large block is freed, as start-up does while decoding
    // (to 5.8 MB). Mesa then takes the 1 MiB buffers it streams vertices through, replaced each time one
    // fills (every 46 s on the invitation screen), from the main heap; when the freed one's hole no longer
    // fits the next (the invitation's own small blocks beside it), the heap grows by 1028 KiB and the hole
    // stays resident. Seen as steps of 1 MiB over the first minutes of the invitation screen. With a fixed
    // threshold those buffers are mapped on their own and given back whole when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
