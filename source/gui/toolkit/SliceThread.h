#pragma once

#include <juce_core/juce_core.h>
#include <memory>
#include <mutex>
#include <vector>

namespace mbfx::gui
{

// A time-slice thread that is never killed and whose stop never waits without bound.
//
// A killed thread ends the host (on Linux its forced unwind meets the framework's catch-all and
// aborts the process), and a stop that waits for a client's turn waits as long as that turn, or
// for ever when the turn waits for a lock the stopping thread holds. So the thread holds its
// clients by shared ownership, and a stop asks the thread to exit, wakes it (a client waiting
// on the thread's event, as the on-screen gate does, returns at once) and waits at most the
// limit given. A thread still running then is handed, with its clients, to a list of lingering
// threads of the process: each is deleted, and lets go of its clients, once it has ended (at
// the next start or stop of any such thread). The first thread handed over pins the library in
// memory, so a host's unloading never unmaps code a thread still runs; the list's own end, which
// waits for them a bounded time, therefore comes only at the process's exit. The next start
// gets a thread of its own.
//
// Start, stop and destruction on the message thread; the clients run on the thread.
class SliceThread
{
public:
    using Client = std::shared_ptr<juce::TimeSliceClient>;

    // How long the list's end at the process's exit waits for lingering threads before it
    // leaves them.
    static constexpr int unloadWaitMs = 5000;

    SliceThread (const juce::String& name, juce::Thread::Priority priority, int stopTimeoutMs);
    ~SliceThread();

    // Registers the clients, each due at once, and starts the thread.
    void start (const std::vector<Client>& clients);

    // True when the thread ended within the limit (or was not running); false when it was
    // handed over to finish on its own.
    bool stop();

    bool isRunning() const;

    // The thread of the current start (or of the next one while stopped). After a stop that
    // handed the thread over, this is a new thread.
    juce::TimeSliceThread& getThread();

    // Deletes the lingering threads that have ended; returns how many are still running.
    static int sweepLingering();

private:
    class Worker;

    const juce::String name;
    const juce::Thread::Priority priority;
    const int stopTimeoutMs;
    std::unique_ptr<Worker> worker;

    JUCE_DECLARE_NON_COPYABLE (SliceThread)
};

// A link through which threads call a client that they may outlive. A processor's meters and
// signal view outlive every editor, but a thread that lingers after its editor may also outlive
// the processor: the owner of the target cuts the link before the target goes. A cut waits for a
// turn under way (a short digest that waits for nothing of the cutting thread); after it the
// link's clients do nothing and ask their threads to drop them.
//
// Each start registers a client of its own (makeClient): a thread keeps a client's next call
// time in the client object, under its own lock, and a start may come while the last stop's
// thread still finishes a turn of the same target.
class SliceClientLink
{
public:
    explicit SliceClientLink (juce::TimeSliceClient& targetToCall) : target (&targetToCall) {}

    static std::shared_ptr<juce::TimeSliceClient> makeClient (const std::shared_ptr<SliceClientLink>& link);

    void cut();

private:
    class Client;
    int callTarget();

    std::mutex lock;
    juce::TimeSliceClient* target;
};

} // namespace mbfx::gui
