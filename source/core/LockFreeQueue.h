#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace mbfx::core
{

// A fixed-size first-in first-out queue that any number of threads push to and pop from at once,
// without a lock or an allocation: each cell carries a sequence number that says whose turn it
// is, so a push or pop claims its cell with one compare-and-swap of a position and publishes it
// with one store. Items keep the order in which their pushes claimed their cells.
//
// A push that finds the queue full fails and changes nothing. A pop that reaches a cell whose
// push has claimed it but not yet stored the item reports the queue empty for now; that push's
// item follows at a later pop. Capacity is a power of two.
template<typename T, size_t capacity>
class LockFreeQueue
{
    static_assert (capacity >= 2 && (capacity & (capacity - 1)) == 0, "capacity is a power of two");
    static_assert (std::is_trivially_copyable_v<T>, "items are copied into and out of the cells");

public:
    LockFreeQueue() noexcept
    {
        for (size_t i = 0; i < capacity; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    // Any thread. False when the queue is full.
    bool push (const T& item) noexcept
    {
        size_t position = pushPosition.load (std::memory_order_relaxed);
        for (;;)
        {
            auto& cell = cells[position & mask];
            const size_t sequence = cell.sequence.load (std::memory_order_acquire);
            const auto lag = (std::intptr_t) sequence - (std::intptr_t) position;
            if (lag == 0)
            {
                if (pushPosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.item = item;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (lag < 0)
            {
                return false; // the cell still holds the item pushed one lap earlier
            }
            else
            {
                position = pushPosition.load (std::memory_order_relaxed);
            }
        }
    }

    // Any thread. False when no complete item is waiting.
    bool pop (T& item) noexcept
    {
        size_t position = popPosition.load (std::memory_order_relaxed);
        for (;;)
        {
            auto& cell = cells[position & mask];
            const size_t sequence = cell.sequence.load (std::memory_order_acquire);
            const auto lag = (std::intptr_t) sequence - (std::intptr_t) (position + 1);
            if (lag == 0)
            {
                if (popPosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    item = cell.item;
                    cell.sequence.store (position + capacity, std::memory_order_release);
                    return true;
                }
            }
            else if (lag < 0)
            {
                return false;
            }
            else
            {
                position = popPosition.load (std::memory_order_relaxed);
            }
        }
    }

    // Whether some push has claimed a cell that no pop has taken yet; a snapshot while others work.
    bool hasItems() const noexcept
    {
        // The pop position first: pushes only ever move the other one on.
        const size_t popped = popPosition.load (std::memory_order_acquire);
        return pushPosition.load (std::memory_order_acquire) != popped;
    }

private:
    static constexpr size_t mask = capacity - 1;

    struct Cell
    {
        std::atomic<size_t> sequence { 0 };
        T item {};
    };

    Cell cells[capacity];
    // Apart, so that pushes and pops do not contend for one cache line.
    alignas (64) std::atomic<size_t> pushPosition { 0 };
    alignas (64) std::atomic<size_t> popPosition { 0 };
};

} // namespace mbfx::core
