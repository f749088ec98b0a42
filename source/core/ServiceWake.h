#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <juce_events/juce_events.h>

namespace mbfx::core
{

// Puts an owner's service timer to sleep while nobody asks it for anything, and wakes it. The
// service (a 1 ms timer on the message thread) carries out what other threads publish: meter
// pushes, timer starts, a new latency. Running without pause it would turn the host's loop about
// a thousand times a second also while nothing happens (an open editor with no audio); so once
// it has gone sleepAfterMs without a wake, the timer stops, and the next wake brings it back
// through one message.
//
// A wake while the service runs is one atomic add. Waking a sleeping service posts a message
// (the framework's queue takes its lock for a moment and has room, so nothing is allocated):
// once per sleep on the audio thread, at the first block after a second without any.
// runSoon posts in any case: for work that must not wait for the timer's next tick.
class ServiceWake : private juce::AsyncUpdater
{
public:
    static constexpr std::uint32_t sleepAfterMs = 1000;

    // serviceNow runs on the message thread for a wake or runSoon: it does the service's work
    // and starts the owner's timer, which the owner stops when mayStop says so.
    explicit ServiceWake (std::function<void()> serviceNow)
        : service (std::move (serviceNow)), lastActiveAt (juce::Time::getMillisecondCounter())
    {
    }
    ~ServiceWake() override { cancelPendingUpdate(); }

    // Any thread, after the work asked for is published.
    void wake() noexcept
    {
        if ((state.fetch_add (activityStep, std::memory_order_acq_rel) & asleepBit) != 0
            && (state.fetch_and (~asleepBit, std::memory_order_acq_rel) & asleepBit) != 0)
            triggerAsyncUpdate();
    }

    // Any thread: the service runs at the message thread's next turn.
    void runSoon() noexcept { triggerAsyncUpdate(); }

    // Message thread, from the timer's callback: true when nothing has woken the service for
    // sleepAfterMs, and it now sleeps (the caller stops its timer). A wake that comes at the same
    // moment either keeps it running or finds it asleep and posts.
    bool mayStop() noexcept
    {
        const auto now = juce::Time::getMillisecondCounter();
        auto seen = state.load (std::memory_order_acquire);
        if ((seen & ~asleepBit) != lastActivity)
        {
            lastActivity = seen & ~asleepBit;
            lastActiveAt = now;
            return false;
        }
        if (now - lastActiveAt < sleepAfterMs)
            return false;
        return state.compare_exchange_strong (seen, seen | asleepBit, std::memory_order_acq_rel);
    }

    // Message thread: the service runs again (its timer started), whatever woke it.
    void markAwake() noexcept
    {
        state.fetch_and (~asleepBit, std::memory_order_acq_rel);
        lastActiveAt = juce::Time::getMillisecondCounter();
    }

    bool isAsleep() const noexcept { return (state.load (std::memory_order_acquire) & asleepBit) != 0; }

    // The owner goes (message thread held): no service call comes any more.
    void cancel() noexcept { cancelPendingUpdate(); }

private:
    void handleAsyncUpdate() override { service(); }

    static constexpr std::uint32_t asleepBit = 1, activityStep = 2;

    std::function<void()> service;
    // The wakes so far (in steps of 2) and whether the service sleeps (bit 0): one word, so
    // that a wake and the decision to sleep cannot miss each other.
    std::atomic<std::uint32_t> state { 0 };
    std::uint32_t lastActivity = 0, lastActiveAt; // message thread
};

} // namespace mbfx::core
