#pragma once

#include <cstddef>

// Counts the heap allocations and frees made on the calling thread between begin() and end():
// malloc, calloc, realloc, reallocarray, the aligned forms (posix_memalign, aligned_alloc,
// memalign, valloc, pvalloc) and, through them, every form of operator new and delete. The
// test host replaces those functions for the whole process (AllocationCounter.cpp), so what a
// plug-in library it loads allocates is counted as well. free (nullptr) is not a free.
namespace host::allocations
{
    struct Counts
    {
        long allocations = 0;
        long frees = 0;

        // The sizes of the first few allocations, to tell them apart in a failure message.
        static constexpr int numSizesKept = 4;
        std::size_t sizes[numSizesKept] {};
    };

    // False in sanitizer builds: their runtimes own these functions, and nothing is counted.
    bool canCount();

    // Starts counting on this thread from zero.
    void begin();

    // Stops counting on this thread and returns what was counted since begin().
    Counts end();
}
