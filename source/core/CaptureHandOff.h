#pragma once

#include <atomic>

namespace mbfx::core
{

// Hands a block captured on the audio thread to a reader on the message thread without a lock.
// The audio thread writes only while no reader holds the capture (a newer block may replace one
// that nobody has read yet); the reader sees only a complete capture.
class CaptureHandOff
{
public:
    // Audio thread. True when the capture may be written now; publish() ends the write.
    bool beginWrite() noexcept
    {
        int s = state.load (std::memory_order_acquire);
        return (s == idle || s == filled) && state.compare_exchange_strong (s, writing, std::memory_order_acquire);
    }

    void publish() noexcept { state.store (filled, std::memory_order_release); }

    // Reader. True when a complete capture is there; finishRead() gives it back.
    bool beginRead() noexcept
    {
        int expected = filled;
        return state.compare_exchange_strong (expected, reading, std::memory_order_acquire);
    }

    void finishRead() noexcept { state.store (idle, std::memory_order_release); }

private:
    enum State
    {
        idle,
        writing,
        filled,
        reading
    };
    std::atomic<int> state { idle };
};

} // namespace mbfx::core
