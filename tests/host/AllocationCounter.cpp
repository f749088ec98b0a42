// The process's allocation functions, replaced so that a thread can count its own calls to them
// (AllocationCounter.h). Each forwards to the C library's own allocator, whose entry points glibc
// exports under __libc_ names for this purpose; the executable exports these replacements
// (tests/host/CMakeLists.txt), so a library loaded later binds to them as well. The C++
// library's operator new and delete call malloc, aligned_alloc and free, so they are counted
// here too. A sanitizer build keeps its runtime's own functions and counts nothing.
#include "AllocationCounter.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MBFX_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define MBFX_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef MBFX_COUNT_ALLOCATIONS
#if defined(__GLIBC__) || defined(__linux__)
#define MBFX_COUNT_ALLOCATIONS 1
#else
#define MBFX_COUNT_ALLOCATIONS 0
#endif
#endif

#if MBFX_COUNT_ALLOCATIONS
#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void* __libc_valloc (size_t);
    void* __libc_pvalloc (size_t);
    void __libc_free (void*);
}

namespace
{
    // Plain thread-local data of the executable: reading it neither allocates nor locks, so it
    // is safe inside the allocator and on any thread.
    thread_local bool counting = false;
    thread_local host::allocations::Counts counts;

    void countAllocation (size_t size)
    {
        if (! counting)
            return;
        if (counts.allocations < host::allocations::Counts::numSizesKept)
            counts.sizes[counts.allocations] = size;
        ++counts.allocations;
    }

    void countFree (const void* p)
    {
        if (counting && p != nullptr)
            ++counts.frees;
    }

    bool isPowerOfTwo (size_t n) { return n != 0 && (n & (n - 1)) == 0; }
}

extern "C"
{
    void* malloc (size_t size) noexcept
    {
        countAllocation (size);
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        countAllocation (count * size);
        return __libc_calloc (count, size);
    }

    // realloc (nullptr, n) allocates, realloc (p, 0) frees, and a reallocation does both.
    void* realloc (void* p, size_t size) noexcept
    {
        if (p == nullptr || size != 0)
            countAllocation (size);
        countFree (p);
        return __libc_realloc (p, size);
    }

    void* reallocarray (void* p, size_t count, size_t size) noexcept
    {
        if (size != 0 && count > SIZE_MAX / size)
        {
            errno = ENOMEM;
            return nullptr;
        }
        return realloc (p, count * size);
    }

    void free (void* p) noexcept
    {
        countFree (p);
        __libc_free (p);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        countAllocation (size);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        countAllocation (size);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        if (! isPowerOfTwo (alignment) || alignment % sizeof (void*) != 0)
            return EINVAL;
        countAllocation (size);
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void* valloc (size_t size) noexcept
    {
        countAllocation (size);
        return __libc_valloc (size);
    }

    void* pvalloc (size_t size) noexcept
    {
        countAllocation (size);
        return __libc_pvalloc (size);
    }
}

namespace host::allocations
{
    bool canCount() { return true; }

    void begin()
    {
        counts = {};
        counting = true;
    }

    Counts end()
    {
        counting = false;
        return counts;
    }
}
#else
namespace host::allocations
{
    bool canCount() { return false; }
    void begin() {}
    Counts end() { return {}; }
}
#endif
