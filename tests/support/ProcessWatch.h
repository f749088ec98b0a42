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
#include <vector>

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

    // The IDs of this process's threads, as /proc/self/task names them.
    inline std::vector<int> threadIds()
    {
        std::vector<int> ids;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task", error))
            ids.push_back (std::atoi (task.path().filename().c_str()));
        return ids;
    }

    // A thread's name as /proc/self/task/<id>/comm gives it ("" once the thread has ended).
    inline std::string threadName (int threadId)
    {
        std::ifstream comm ("/proc/self/task/" + std::to_string (threadId) + "/comm");
        std::string name;
        std::getline (comm, name);
        return name;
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

    // The file that counts how often the thread threadId has blocked (voluntary_ctxt_switches).
    inline std::string threadStatusFile (int threadId) { return "/proc/self/task/" + std::to_string (threadId) + "/status"; }

    // How often the thread threadId has blocked so far: every wait for a lock, an event or a
    // timeout that did not return at once counts one. -1 where threadStatusFile cannot be read.
    inline long long timesThreadBlocked (int threadId)
    {
        std::ifstream status (threadStatusFile (threadId));
        const std::string key = "voluntary_ctxt_switches:";
        for (std::string line; std::getline (status, line);)
            if (line.compare (0, key.size(), key) == 0)
                return std::atoll (line.c_str() + key.size());
        return -1;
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
