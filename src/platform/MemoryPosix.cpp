// Process-wide settings for POSIX desktops.
#if defined(_WIN32)
#error "MemoryPosix.cpp is for POSIX desktops; Windows builds MemoryWin32.cpp"
#endif

#include "platform/Memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

// A C library header first: __GLIBC__ is defined only once one is in.
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void tuneMemoryAllocator()
{
#if defined(__GLIBC__)
    // Fixed, so that the driver's 1 MiB vertex buffers are mapped on their own rather than leaving resident holes
    // in the heap; above its per-draw temporaries (144 and 180 KiB), which would otherwise be mapped, faulted in
    // and unmapped at every draw. bench/README.md has the figures.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
#endif
}

void discardPages(const void* data, std::size_t size)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + size) & ~(page - 1);
    // Only pages the bytes fill entirely: a neighbour's data may share the first and the last.
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}
