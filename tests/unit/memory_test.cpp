// The allocator setting that keeps a long-running show's resident size flat.
#include "platform/Memory.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>

namespace
{
// Kept where the compiler cannot see it unused, so no allocation below is optimised away.
void* volatile kept;
}

// glibc's own habit raises the threshold to the size of every large mapped block freed; after that a 1 MiB
// block, the size of the driver's vertex buffers, would come from the main heap and leave a resident hole.
TEST(MemoryAllocator, one_mebibyte_blocks_stay_mapped_after_a_larger_block_is_freed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator stands in for glibc's, whose setting this is";
#endif
    tuneMemoryAllocator();
    kept = std::malloc(8 << 20);
    std::memset(kept, 1, 8 << 20);
    std::free(kept);

    const size_t mappedBefore = mallinfo2().hblkhd;
    kept = std::malloc(1 << 20);
    ASSERT_NE(kept, nullptr);
    const size_t mappedAfter = mallinfo2().hblkhd;
    std::free(kept);
    EXPECT_GE(mappedAfter, mappedBefore + (1 << 20));
}
#endif
