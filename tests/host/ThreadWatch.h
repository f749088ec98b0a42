#pragma once

// Tells a test, on the thread that makes them, of calls of the C library that decide how threads
// take turns: a mutex try-lock (pthread_mutex_trylock, which std::mutex::try_lock and
// std::recursive_mutex::try_lock call), a mutex lock (pthread_mutex_lock, which their lock calls),
// a yield (sched_yield, std::this_thread::yield), a sleep (nanosleep, std::this_thread::sleep_for),
// a wait on a condition variable until a time (pthread_cond_clockwait, which
// std::condition_variable::wait_until and wait_for call), and a read from a descriptor (read, with which the framework's message queue on Linux takes the
// byte of a message from its socket). The test host replaces those functions for the whole
// process (ThreadWatch.cpp), so the calls of a plug-in library it loads are seen too. Only threads
// inside a Scope are watched; the observer runs on the watched thread, inside the call (after the
// try-lock has been tried, before a lock waits and after it has the mutex, before the yield, sleep,
// wait or read), and may block it there.
namespace host::threadwatch
{
    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void triedLock (const void* /*mutex*/, bool /*taken*/) {}
        virtual void locks (const void* /*mutex*/) {}
        virtual void locked (const void* /*mutex*/) {}
        virtual void yielded() {}
        virtual void sleeps() {}
        virtual void waitsUntil() {}
        virtual void reads (int /*descriptor*/) {}
    };

    // False in sanitizer builds: their runtimes own these functions, and nothing is watched.
    bool canWatch();

    // Watches the calling thread's calls with observer until the scope ends.
    class Scope
    {
    public:
        explicit Scope (Observer& observer);
        ~Scope();

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
    };
}
