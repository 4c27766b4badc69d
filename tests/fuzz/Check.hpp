// What every fuzz target does with a broken promise: says which and stops, so libFuzzer keeps the input and the
// replay fails on it.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond, what)                                                                                         \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
        {                                                                                                              \
            std::fprintf(stderr, "%s:%d: %s (%s)\n", __FILE__, __LINE__, what, #cond);                                 \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)
