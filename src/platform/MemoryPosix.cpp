// Process-wide settings for POSIX desktops.
#if defined(_WIN32)
#error "MemoryPosix.cpp is for POSIX desktops; Windows builds MemoryWin32.cpp"
#endif

#include "platform/Memory.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void tuneMemoryAllocator()
{
#if defined(__GLIBC__)
    // glibc raises its mmap threshold each time a large block is freed, as start-up does while decoding;
    // the texts rebuilt every frame then land in the main heap, which was seen creeping up by one or two
    // megabytes over the first minutes of the invitation screen. A fixed threshold keeps it flat.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
