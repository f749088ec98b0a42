// The C library functions ThreadWatch.h watches, replaced for the whole process: each
// forwards to the C library's own (found once, with dlsym) and tells the calling thread's
// observer, if it has one. The executable exports the replacements (tests/host/CMakeLists.txt),
// so a library loaded later binds to them as well. A sanitizer build keeps its runtime's own
// functions (they are intercepted there) and watches nothing.
#include "ThreadWatch.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MBFX_WATCH_THREADS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define MBFX_WATCH_THREADS 0
#endif
#endif
#ifndef MBFX_WATCH_THREADS
#if defined(__GLIBC__) || defined(__linux__)
#define MBFX_WATCH_THREADS 1
#else
#define MBFX_WATCH_THREADS 0
#endif
#endif

#if MBFX_WATCH_THREADS
#include <atomic>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace
{
    thread_local host::threadwatch::Observer* observer = nullptr;

    // Whether the observer is running on this thread: what it calls is not watched.
    thread_local bool observing = false;

    template<typename Function>
    Function* original (std::atomic<Function*>& slot, const char* name)
    {
        auto* f = slot.load (std::memory_order_acquire);
        if (f == nullptr)
        {
            // Finding it twice on two threads finds the same function.
            f = reinterpret_cast<Function*> (dlsym (RTLD_NEXT, name));
            slot.store (f, std::memory_order_release);
        }
        return f;
    }

    template<typename Call>
    void tell (Call&& call)
    {
        if (observer == nullptr || observing)
            return;
        observing = true;
        call (*observer);
        observing = false;
    }

    using Lock = int (pthread_mutex_t*);
    using TryLock = int (pthread_mutex_t*);
    using Yield = int();
    using Sleep = int (const timespec*, timespec*);
    using WaitUntil = int (pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*);
    using Read = ssize_t (int, void*, size_t);
    std::atomic<Lock*> lockFunction { nullptr };
    std::atomic<TryLock*> tryLockFunction { nullptr };
    std::atomic<Yield*> yieldFunction { nullptr };
    std::atomic<Sleep*> sleepFunction { nullptr };
    std::atomic<WaitUntil*> waitUntilFunction { nullptr };
    std::atomic<Read*> readFunction { nullptr };
}

extern "C"
{
    int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
    {
        const int result = original (tryLockFunction, "pthread_mutex_trylock") (mutex);
        tell ([&] (host::threadwatch::Observer& o) { o.triedLock (mutex, result == 0); });
        return result;
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
    {
        tell ([&] (host::threadwatch::Observer& o) { o.locks (mutex); });
        const int result = original (lockFunction, "pthread_mutex_lock") (mutex);
        tell ([&] (host::threadwatch::Observer& o) { o.locked (mutex); });
        return result;
    }

    int sched_yield() noexcept
    {
        tell ([] (host::threadwatch::Observer& o) { o.yielded(); });
        return original (yieldFunction, "sched_yield")();
    }

    int nanosleep (const timespec* duration, timespec* remaining)
    {
        tell ([] (host::threadwatch::Observer& o) { o.sleeps(); });
        return original (sleepFunction, "nanosleep") (duration, remaining);
    }

    int pthread_cond_clockwait (pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const timespec* until)
    {
        tell ([] (host::threadwatch::Observer& o) { o.waitsUntil(); });
        return original (waitUntilFunction, "pthread_cond_clockwait") (condition, mutex, clock, until);
    }

    ssize_t read (int descriptor, void* buffer, size_t size)
    {
        tell ([descriptor] (host::threadwatch::Observer& o) { o.reads (descriptor); });
        return original (readFunction, "read") (descriptor, buffer, size);
    }
}

namespace host::threadwatch
{
    bool canWatch() { return true; }

    Scope::Scope (Observer& o) { observer = &o; }

    Scope::~Scope() { observer = nullptr; }
}
#else
namespace host::threadwatch
{
    bool canWatch() { return false; }

    Scope::Scope (Observer&) {}

    Scope::~Scope() {}
}
#endif
