// Process-wide memory settings that differ by platform.
#pragma once

#include <cstddef>

// Keeps the resident size of a long-running show flat (see the platform files for why).
void tuneMemoryAllocator();

// The program never reads these bytes again: their whole pages leave the resident memory. Touched again, a
// file's pages read back from the file and any others as zeros. Does nothing where the platform cannot.
void discardPages(const void* data, std::size_t size);
