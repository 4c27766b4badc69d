// Process-wide memory settings that differ by platform.
#pragma once

// Keeps the resident size of a long-running show flat (see the platform files for why).
void tuneMemoryAllocator();
