// The allocator setting that keeps a long-running show's resident size flat, and the pages given back once decoded.
#include "platform/Memory.hpp"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// Whole pages of the bytes leave the resident memory and read back as zeros; the partly covered pages at either
// end, which other data may share, keep every byte.
TEST(DiscardPages, only_the_pages_the_bytes_fill_go)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t pages = 6;
    auto* block = static_cast<unsigned char*>(
        mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(block, MAP_FAILED);
    std::memset(block, 7, pages * page);

    // From inside the first page to inside the fifth: the second to the fourth are whole.
    discardPages(block + 100, 4 * page);

    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(mincore(block, pages * page, resident.data()), 0);
    for (std::size_t i = 0; i < pages; ++i)
    {
        const bool whole = i >= 1 && i <= 3;
        EXPECT_EQ(resident[i] & 1, whole ? 0 : 1) << "page " << i;
        EXPECT_EQ(block[i * page], whole ? 0 : 7) << "page " << i;
        EXPECT_EQ(block[i * page + page - 1], whole ? 0 : 7) << "page " << i;
    }
    munmap(block, pages * page);
}

#if defined(__GLIBC__)
#include <malloc.h>

namespace
{
// Kept where the compiler cannot see it unused, so no allocation below is optimised away.
void* volatile kept;
} // namespace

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

// The driver's temporaries of every draw call (144 and 180 KiB) come from the heap: mapped, each would be faulted
// in afresh and unmapped at every draw.
TEST(MemoryAllocator, the_drivers_per_draw_blocks_come_from_the_heap)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator stands in for glibc's, whose setting this is";
#endif
    tuneMemoryAllocator();
    for (const std::size_t size : {144u << 10, 180u << 10})
    {
        const size_t mappedBefore = mallinfo2().hblkhd;
        kept = std::malloc(size);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(mallinfo2().hblkhd, mappedBefore) << size;
        std::free(kept);
    }
}
#endif
