#include "gui/toolkit/SliceThread.h"

#include "gui/toolkit/LibraryPin.h"

namespace mbfx::gui
{

// The framework's thread, and the clients it calls, which it keeps until it is deleted.
class SliceThread::Worker : public juce::TimeSliceThread
{
public:
    explicit Worker (const juce::String& nameToUse) : juce::TimeSliceThread (nameToUse) {}

    // Deleted only once the thread has ended, so no turn is under way.
    ~Worker() override { removeAllClients(); }

    void take (const std::vector<Client>& newClients)
    {
        for (const auto& client : newClients)
        {
            held.push_back (client);
            addTimeSliceClient (client.get(), 0);
        }
    }

    // With the thread ended: a removal then never waits for a turn.
    void release()
    {
        removeAllClients();
        held.clear();
    }

private:
    std::vector<Client> held;
};

namespace
{
    // The threads that stops handed over, until they have ended.
    class Lingering
    {
    public:
        // Only at the process's exit once a thread was handed over (it pinned the library, so
        // no unloading gets here before): the threads were asked to exit when they were handed
        // over; those that end within the bound are deleted, the others are left to run, never
        // killed.
        ~Lingering()
        {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) SliceThread::unloadWaitMs;
            while (sweep() > 0 && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (2);

            // Leaked on purpose: a thread still running uses its object. The library stays
            // mapped for it (add pinned it).
            const std::lock_guard<std::mutex> hold (lock);
            for (auto& thread : threads)
                (void) thread.release();
        }

        void add (std::unique_ptr<juce::TimeSliceThread> thread)
        {
            // The thread runs this library's code, and may outlive the unloading's wait: a host
            // that then unmapped the library would crash at the thread's next turn. So the first
            // thread handed over pins the library (outside the lock, as the loader takes its own).
            std::call_once (pinned, [] { pinThisLibrary(); });

            const std::lock_guard<std::mutex> hold (lock);
            threads.push_back (std::move (thread));
        }

        int sweep()
        {
            std::vector<std::unique_ptr<juce::TimeSliceThread>> ended;
            int running = 0;
            {
                const std::lock_guard<std::mutex> hold (lock);
                for (auto it = threads.begin(); it != threads.end();)
                {
                    if ((*it)->isThreadRunning())
                    {
                        ++running;
                        ++it;
                    }
                    else
                    {
                        ended.push_back (std::move (*it));
                        it = threads.erase (it);
                    }
                }
            }
            // Deleted outside the lock: the last hold on a client goes with its thread.
            ended.clear();
            return running;
        }

    private:
        std::mutex lock;
        std::vector<std::unique_ptr<juce::TimeSliceThread>> threads;
        std::once_flag pinned;
    };

    Lingering& lingering()
    {
        static Lingering instance;
        return instance;
    }
}

//==============================================================================
SliceThread::SliceThread (const juce::String& threadName, juce::Thread::Priority threadPriority, int timeoutMs)
    : name (threadName), priority (threadPriority), stopTimeoutMs (timeoutMs), worker (std::make_unique<Worker> (threadName))
{
}

SliceThread::~SliceThread()
{
    stop();
}

void SliceThread::start (const std::vector<Client>& clients)
{
    sweepLingering();
    if (worker->isThreadRunning())
        return;

    worker->release();
    worker->take (clients);
    worker->startThread (priority);
}

bool SliceThread::stop()
{
    bool ended = true;
    if (worker->isThreadRunning())
    {
        // Asked and woken, never removed from its clients: a removal waits for the turn under way.
        worker->signalThreadShouldExit();
        worker->notify();
        ended = worker->waitForThreadToExit (stopTimeoutMs);
    }

    if (ended)
    {
        worker->release();
    }
    else
    {
        lingering().add (std::move (worker));
        worker = std::make_unique<Worker> (name);
    }

    sweepLingering();
    return ended;
}

bool SliceThread::isRunning() const
{
    return worker->isThreadRunning();
}

juce::TimeSliceThread& SliceThread::getThread()
{
    return *worker;
}

int SliceThread::sweepLingering()
{
    return lingering().sweep();
}

//==============================================================================
class SliceClientLink::Client : public juce::TimeSliceClient
{
public:
    explicit Client (std::shared_ptr<SliceClientLink> linkToCall) : link (std::move (linkToCall)) {}

    int useTimeSlice() override { return link->callTarget(); }

private:
    const std::shared_ptr<SliceClientLink> link;
};

std::shared_ptr<juce::TimeSliceClient> SliceClientLink::makeClient (const std::shared_ptr<SliceClientLink>& link)
{
    return std::make_shared<Client> (link);
}

int SliceClientLink::callTarget()
{
    const std::lock_guard<std::mutex> hold (lock);
    return target != nullptr ? target->useTimeSlice() : -1;
}

void SliceClientLink::cut()
{
    const std::lock_guard<std::mutex> hold (lock);
    target = nullptr;
}

} // namespace mbfx::gui
