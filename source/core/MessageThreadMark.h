#pragma once

#include <atomic>
#include <juce_events/juce_events.h>

namespace mbfx::core
{

// The thread that runs an owner's timers, as its last timer callback saw it. Calls that may come
// from the audio thread ask this instead of the MessageManager: JUCE keeps the message thread's id
// in a plain field that a host-driven event loop (a VST2 editor's idle calls on Linux) rewrites on
// every idle call, so reading it there races with the host's thread.
// A thread that is not the marked one raises a request for the owner's service timer instead of
// doing the work itself, which is always safe (the request wakes that timer); the mark follows the
// message thread at the owner's next timer callback.
class MessageThreadMark
{
public:
    // The constructing thread, when it is the message thread (an owner built there may start its
    // timers at once, as before the first tick).
    MessageThreadMark()
    {
        if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating())
            if (messageManager->isThisTheMessageThread())
                markCurrentThread();
    }

    // From a timer callback, that is on the message thread.
    void markCurrentThread() noexcept { thread.store (juce::Thread::getCurrentThreadId(), std::memory_order_release); }

    // No thread is marked until the next timer callback: for an owner whose timers stop, as the
    // thread that ran them last may no longer be the message thread when they start again.
    void clear() noexcept { thread.store (nullptr, std::memory_order_release); }

    // Any thread; lock-free.
    bool isCurrentThread() const noexcept
    {
        return thread.load (std::memory_order_acquire) == juce::Thread::getCurrentThreadId();
    }

private:
    std::atomic<juce::Thread::ThreadID> thread { nullptr };
};

} // namespace mbfx::core
