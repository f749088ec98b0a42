// A time-slice thread whose stop runs past its limit: never killed, and nothing it uses goes
// before it has ended. The framework's own stop is checked first, as every thread of the
// plug-in depends on it.

#include "GuiTestSupport.h"
#include "ProcessWatch.h"
#include "TestHelpers.h"

#include "gui/toolkit/SliceThread.h"

#include <atomic>
#include <memory>
#include <thread>

namespace slice_thread_test
{
    using mbfx::gui::SliceThread;

    // A client whose first turn lasts until it is released; it counts its turns, and what its
    // destruction found.
    struct HeldClient : juce::TimeSliceClient
    {
        std::atomic<int> turns { 0 }, ended { 0 };
        std::atomic<bool> released { false };
        std::atomic<bool>* goneWhileInTurn = nullptr;

        ~HeldClient() override
        {
            if (goneWhileInTurn != nullptr)
                *goneWhileInTurn = turns != ended;
        }

        int useTimeSlice() override
        {
            if (++turns == 1)
                while (! released)
                    juce::Thread::sleep (1);
            ++ended;
            return 1;
        }
    };

    bool waitWithoutHanging (const std::function<bool()>& done)
    {
        return testing_support::waitUntil (done, [] { juce::Thread::sleep (5); });
    }

    // Killing a thread aborts the process on Linux (the forced unwind meets the framework's
    // catch-all): a stop that runs past its limit leaves the thread to finish instead.
    TEST (FrameworkThreadStop, AThreadThatOverrunsItsStopIsLeftRunningNotKilled)
    {
        struct Held : juce::Thread
        {
            Held() : juce::Thread ("held thread") {}
            ~Held() override
            {
                released = true;
                waitForThreadToExit (-1);
            }
            void run() override
            {
                begun = true;
                while (! released)
                    juce::Thread::sleep (1); // a point where a kill would strike
                ended = true;
            }
            std::atomic<bool> begun { false }, released { false }, ended { false };
        } thread;

        testing_support::AssertionLog log;
        ASSERT_TRUE (thread.startThread());
        ASSERT_TRUE (waitWithoutHanging ([&] { return thread.begun.load(); }));

        EXPECT_FALSE (thread.stopThread (20)) << "did not stop within its limit";
        EXPECT_TRUE (thread.isThreadRunning()) << "left running";
        EXPECT_TRUE (thread.threadShouldExit()) << "asked to exit";

        thread.released = true;
        EXPECT_TRUE (thread.waitForThreadToExit (testing_support::kHungTestMs));
        EXPECT_TRUE (thread.ended) << "ran to its end";
        EXPECT_TRUE (thread.stopThread (0));
    }

    class SliceThreadTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (waitWithoutHanging ([] { return SliceThread::sweepLingering() == 0; })) << "left by an earlier test";
        }
    };

    // The stop hands a thread held in a turn over with its clients; the thread finishes the
    // turn on its own, ends, and only then lets go of its clients. A start meanwhile gets a
    // thread of its own.
    TEST_F (SliceThreadTest, AStopThatRunsPastItsLimitLeavesTheThreadToFinishWithItsClients)
    {
        const juce::String name ("slice test");
        const auto threadsNamed = [&] { return testing_support::countThreadsNamed (name.toStdString()); };
        std::atomic<bool> goneWhileInTurn { false };

        auto held = std::make_shared<HeldClient>();
        held->goneWhileInTurn = &goneWhileInTurn;
        const std::weak_ptr<HeldClient> watch = held;
        HeldClient* const heldClient = held.get();

        SliceThread thread (name, juce::Thread::Priority::normal, 20);
        thread.start ({ held });
        held.reset();
        ASSERT_TRUE (waitWithoutHanging ([&] { return heldClient->turns > 0; }));
        EXPECT_EQ (thread.getThread().getThreadName(), name);

        EXPECT_FALSE (thread.stop()) << "held in its turn";
        EXPECT_FALSE (thread.isRunning()) << "the next start's thread";
        EXPECT_EQ (SliceThread::sweepLingering(), 1);
        EXPECT_EQ (threadsNamed(), 1);
        EXPECT_FALSE (watch.expired()) << "the client lives while its thread runs";
        EXPECT_EQ (heldClient->ended, 0);

        auto quick = std::make_shared<HeldClient>();
        quick->released = true;
        thread.start ({ quick });
        EXPECT_TRUE (thread.isRunning());
        ASSERT_TRUE (waitWithoutHanging ([&] { return quick->ended > 0; }));
        EXPECT_EQ (threadsNamed(), 2) << "a new thread beside the one finishing";

        heldClient->released = true;
        EXPECT_TRUE (waitWithoutHanging ([] { return SliceThread::sweepLingering() == 0; })) << "the thread ends and goes";
        EXPECT_TRUE (watch.expired()) << "its clients go with it";
        EXPECT_FALSE (goneWhileInTurn);

        thread.stop();
        EXPECT_TRUE (waitWithoutHanging ([&] { return threadsNamed() == 0; }));
        EXPECT_FALSE (thread.isRunning());
    }

    // A display's link: once cut by the display's destruction, a thread that still holds it
    // calls nothing of the display and drops it; a cut waits for a turn under way.
    TEST_F (SliceThreadTest, ACutLinkCallsNothingAndACutWaitsForTheTurnUnderWay)
    {
        HeldClient target;
        auto link = std::make_shared<mbfx::gui::SliceClientLink> (target);

        juce::TimeSliceThread thread ("link test");
        thread.addTimeSliceClient (link.get());
        thread.startThread();
        ASSERT_TRUE (waitWithoutHanging ([&] { return target.turns > 0; }));

        std::atomic<int> cutterId { 0 }, turnsAtCut { -1 }, endedAtCut { -1 };
        std::thread cutter ([&] {
            cutterId = testing_support::currentThreadId();
            link->cut();
            turnsAtCut = target.turns.load();
            endedAtCut = target.ended.load();
        });
        // The turn is let go only once the cut waits for the link's lock (which the turn holds),
        // or has returned without waiting, which the checks below catch.
        const bool cutWaitedOrReturned = waitWithoutHanging ([&] {
            const int id = cutterId.load();
            return endedAtCut >= 0 || (id != 0 && testing_support::isThreadWaitingOnLock (id));
        });
        target.released = true;
        cutter.join();
        EXPECT_TRUE (cutWaitedOrReturned) << "the cut neither waited nor returned";
        EXPECT_GE (turnsAtCut, 1);
        EXPECT_EQ (endedAtCut, turnsAtCut) << "no turn under way once the cut returned";

        EXPECT_TRUE (waitWithoutHanging ([&] { return thread.getNumClients() == 0; })) << "the thread drops a cut link";
        EXPECT_EQ (target.turns, turnsAtCut) << "and calls nothing through it";
        EXPECT_TRUE (thread.stopThread (testing_support::kHungTestMs));
    }

} // namespace slice_thread_test
