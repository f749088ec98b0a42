#pragma once

#include <atomic>

namespace mbfx::core
{

// A timer start that the audio thread asks for and the message thread carries out. Starting a
// juce::Timer or juce::MultiTimer takes the framework's timer locks (and a MultiTimer allocates
// the timer's record on its first start), so the audio thread only raises this flag (and wakes
// the owner's service timer, core::ServiceWake); that timer, on the message thread, takes it and
// starts the timer.
// A start asked for twice before the service runs is one start, as a restart would have been.
class TimerStartRequest
{
public:
    // Any thread; lock-free.
    void request() noexcept { requested.store (true, std::memory_order_release); }

    bool isPending() const noexcept { return requested.load (std::memory_order_acquire); }

    // Message thread: true once per request. A plain load first, as nearly every tick finds none.
    bool take() noexcept { return isPending() && requested.exchange (false, std::memory_order_acq_rel); }

    // Forgets a waiting request whose work something else has taken over.
    void drop() noexcept { requested.store (false, std::memory_order_release); }

private:
    std::atomic<bool> requested { false };
};

} // namespace mbfx::core
