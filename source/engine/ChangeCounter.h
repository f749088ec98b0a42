#pragma once

#include <atomic>
#include <cstdint>

namespace mbfx::engine
{

// Counts the changes made to a group of controls, so that the audio thread can tell with one
// load per block whether it must read them again. A writer (any thread) stores its values first
// and then calls bump; the reader loads the count before it reads the values, with release and
// acquire order, so a reader that sees a count also sees every value stored before that bump.
// A change whose bump has not happened yet when the block loads the count is read by the next
// block; a change completed before a block starts is read by that block.
class ChangeCounter
{
public:
    void bump() noexcept
    {
        count.fetch_add (1, std::memory_order_release);
        if (auto* group = chained.load (std::memory_order_acquire))
            group->bump();
    }

    std::uint32_t get() const noexcept { return count.load (std::memory_order_acquire); }

    // A counter that every bump of this one bumps too, after its own: one load of it tells
    // whether any of the counters chained to it moved. Set while no writer runs (or null to
    // unchain before the group counter goes).
    void chainTo (ChangeCounter* group) noexcept { chained.store (group, std::memory_order_release); }

private:
    std::atomic<std::uint32_t> count { 0 };
    std::atomic<ChangeCounter*> chained { nullptr };
};

// The reader's side: whether the count moved since the last call that said so.
class ChangeWatch
{
public:
    bool changed (std::uint32_t now) noexcept
    {
        if (valid && now == seen)
            return false;
        seen = now;
        valid = true;
        return true;
    }

    // Whether changed would report a change, without taking it.
    bool differs (std::uint32_t now) const noexcept { return ! valid || now != seen; }

    // The next call reports a change whatever the count (after a prepare, a reset).
    void invalidate() noexcept { valid = false; }

private:
    std::uint32_t seen = 0;
    bool valid = false;
};

} // namespace mbfx::engine
