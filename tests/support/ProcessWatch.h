#pragma once

// What a test needs to see of its own process: its threads by name, and a guard that ends the
// process when a step hangs where the test itself cannot interrupt it.

#include "TestHelpers.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace testing_support
{
    // The threads of this process named name, as /proc/self/task/<id>/comm gives them.
    inline int countThreadsNamed (const std::string& name)
    {
        int count = 0;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task", error))
        {
            std::ifstream comm (task.path() / "comm");
            std::string threadName;
            if (std::getline (comm, threadName) && threadName == name)
                ++count;
        }
        return count;
    }

    // The calling thread's ID as /proc/self/task names it.
    inline int currentThreadId() { return (int) ::syscall (SYS_gettid); }

    // The file that names the call the thread threadId is blocked in, or says "running".
    inline std::string threadCallFile (int threadId) { return "/proc/self/task/" + std::to_string (threadId) + "/syscall"; }

    // Whether threadCallFile can be read here: a kernel without the file, or one that keeps it
    // from the process, lets no test see where a thread waits.
    inline bool canSeeThreadCalls (int threadId)
    {
        std::ifstream syscallFile (threadCallFile (threadId));
        std::string call;
        return static_cast<bool> (syscallFile >> call);
    }

    // Whether the thread threadId waits in a futex, as a thread does that waits for a lock
    // another thread holds.
    inline bool isThreadWaitingOnLock (int threadId)
    {
        std::ifstream syscallFile (threadCallFile (threadId));
        std::string call;
        return (syscallFile >> call) && call == std::to_string (SYS_futex);
    }

    // A teardown that hangs cannot be interrupted from the test: this ends the process instead,
    // long after any real run would have finished.
    class HangGuard
    {
    public:
        explicit HangGuard (std::string scenarioName, int deadlineMs = kHungTestMs)
            : scenario (std::move (scenarioName))
        {
            watcher = std::thread ([this, deadlineMs] {
                std::unique_lock<std::mutex> lock (mutex);
                if (! finished.wait_for (lock, std::chrono::milliseconds (deadlineMs), [this] { return done; }))
                {
                    std::fprintf (stderr, "hung: %s\n", scenario.c_str());
                    std::abort();
                }
            });
        }

        ~HangGuard()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                done = true;
            }
            finished.notify_all();
            watcher.join();
        }

    private:
        std::string scenario;
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::thread watcher;
    };
}
