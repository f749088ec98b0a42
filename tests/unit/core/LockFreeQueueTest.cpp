#include <gtest/gtest.h>
#include "core/LockFreeQueue.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace mbfx::core;

// First in, first out, lap after lap; a push into a full queue fails and leaves it as it was.
TEST (LockFreeQueue, KeepsOrderAndRefusesAPushWhenFull)
{
    LockFreeQueue<int, 8> q;
    int item = -1;
    EXPECT_FALSE (q.pop (item));
    EXPECT_FALSE (q.hasItems());

    int next = 0, expected = 0;
    for (int lap = 0; lap < 20; ++lap)
    {
        // Fills the queue from wherever the last lap left its positions.
        while (next - expected < 8)
            ASSERT_TRUE (q.push (next++)) << "lap " << lap;
        EXPECT_FALSE (q.push (-1)) << "lap " << lap;
        EXPECT_TRUE (q.hasItems());

        for (int i = 0; i < 3 + lap % 5; ++i)
        {
            ASSERT_TRUE (q.pop (item));
            EXPECT_EQ (item, expected++);
        }
    }

    while (q.pop (item))
        EXPECT_EQ (item, expected++);
    EXPECT_EQ (expected, next) << "every item came out once, none of the refused ones";
    EXPECT_FALSE (q.hasItems());
}

// Producers and consumers on threads of their own, the queue small enough to run full: every item
// arrives exactly once, and each producer's items arrive in the order it pushed them.
TEST (LockFreeQueue, ItemsFromManyThreadsArriveOnceInEachThreadsOrder)
{
    constexpr int producers = 3, consumers = 2, perProducer = 4000;
    constexpr int total = producers * perProducer;
    LockFreeQueue<int, 16> q;
    std::atomic<int> popped { 0 };

    std::vector<std::vector<int>> received (consumers);
    std::vector<std::thread> threads;
    for (int c = 0; c < consumers; ++c)
        threads.emplace_back ([&, c] {
            int item = 0;
            while (popped.load() < total)
            {
                if (q.pop (item))
                {
                    received[(size_t) c].push_back (item);
                    ++popped;
                }
                else
                {
                    std::this_thread::yield();
                }
            }
        });
    for (int p = 0; p < producers; ++p)
        threads.emplace_back ([&, p] {
            for (int k = 0; k < perProducer; ++k)
                while (! q.push (p * perProducer + k))
                    std::this_thread::yield();
        });
    for (auto& t : threads)
        t.join();

    std::vector<int> count (total, 0);
    for (const auto& items : received)
    {
        std::vector<int> last (producers, -1);
        for (const int item : items)
        {
            ASSERT_TRUE (item >= 0 && item < total) << item;
            ++count[(size_t) item];
            const int producer = item / perProducer, k = item % perProducer;
            EXPECT_GT (k, last[(size_t) producer]) << "producer " << producer;
            last[(size_t) producer] = k;
        }
    }
    for (int i = 0; i < total; ++i)
        ASSERT_EQ (count[(size_t) i], 1) << "item " << i;
    int item = 0;
    EXPECT_FALSE (q.pop (item));
}
