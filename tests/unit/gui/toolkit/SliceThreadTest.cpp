// A time-slice thread whose stop runs past its limit: never killed, and nothing it uses goes
// before it has ended. The framework's own stop is checked first, as every thread of the
// plug-in depends on it.

#include "GuiTestSupport.h"
#include "ProcessWatch.h"
#include "TestHelpers.h"

#include "gui/toolkit/SampleDisplay.h"
#include "gui/toolkit/SliceThread.h"

#include <atomic>
#include <dlfcn.h>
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

    // A display whose first digest lasts until it is released, as a starved one does.
    struct HeldDisplay : mbfx::gui::SampleDisplay
    {
        HeldDisplay() : SampleDisplay (false) {}

        ~HeldDisplay() override
        {
            turn.released = true;
            cutSliceLink();
        }

        void processNewData() override {}
        int useTimeSlice() override { return turn.useTimeSlice(); }

        HeldClient turn;
    };

    bool waitWithoutHanging (const std::function<bool()>& done)
    {
        return testing_support::waitUntil (done, [] { juce::Thread::sleep (5); });
    }

    // Killing a thread aborts the process on Linux (the forced unwind meets the framework's
    // catch-all), and a thread left running would use what its caller frees next (the
    // framework's classes stop their threads in their destructors): a stop that runs past its
    // limit waits for the thread to finish.
    TEST (FrameworkThreadStop, AThreadThatOverrunsItsStopIsWaitedForNotKilled)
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

        // Lets the thread go only once the stop has said that it ran past its limit.
        struct ReleaseOnOverrun : juce::Logger
        {
            explicit ReleaseOnOverrun (Held& h) : held (h), previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
            ~ReleaseOnOverrun() override { juce::Logger::setCurrentLogger (previous); }
            void logMessage (const juce::String& message) override
            {
                if (message.contains ("did not stop in time"))
                {
                    overrunSaid = true;
                    held.released = true;
                }
            }
            Held& held;
            juce::Logger* const previous;
            bool overrunSaid = false;
        } log (thread);

        ASSERT_TRUE (thread.startThread());
        ASSERT_TRUE (waitWithoutHanging ([&] { return thread.begun.load(); }));

        EXPECT_FALSE (thread.stopThread (20)) << "did not stop within its limit";
        EXPECT_TRUE (log.overrunSaid);
        EXPECT_FALSE (thread.isThreadRunning()) << "ended before the stop returned";
        EXPECT_TRUE (thread.ended) << "ran to its end";
        EXPECT_TRUE (thread.stopThread (0));
    }

    // A host unloads the plug-in while a stop's thread still runs in it: the thread handed over
    // pinned the library, so it stays mapped and the thread finishes its turn there and ends
    // instead of running into code that is gone. The library holds a slice thread as the
    // plug-in does; the thread's turn runs in this program until it is released.
    TEST (SliceThreadLibrary, AHostThatUnloadsTheLibraryLeavesItMappedForItsLingeringThread)
    {
        static std::atomic<bool> begun { false }, released { false };
        const auto path = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                              .getSiblingFile ("mbfx_lingering_library.so")
                              .getFullPathName();

        void* const library = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << dlerror();
        const auto start = reinterpret_cast<void* (*) (void (*)())> (dlsym (library, "mbfxStartSliceThread"));
        const auto stop = reinterpret_cast<bool (*) (void*)> (dlsym (library, "mbfxStopSliceThread"));
        ASSERT_TRUE (start != nullptr && stop != nullptr);

        void* const thread = start ([] {
            begun = true;
            while (! released)
                juce::Thread::sleep (1);
        });
        ASSERT_TRUE (waitWithoutHanging ([] { return begun.load(); }));
        EXPECT_FALSE (stop (thread)) << "left running in its turn";

        // The unloading neither waits for the thread nor unmaps the library. Were it unmapped now,
        // the thread is never released: it stays in this program's code.
        dlclose (library);
        void* const stillMapped = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE (stillMapped, nullptr) << "the library was unmapped under its running thread";

        released = true;
        const auto lingering = reinterpret_cast<int (*)()> (dlsym (stillMapped, "mbfxLingeringSliceThreads"));
        ASSERT_NE (lingering, nullptr);
        EXPECT_TRUE (waitWithoutHanging ([&] { return lingering() == 0; })) << "the thread ends its turn in the library";
        dlclose (stillMapped);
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

    // The window comes back on screen while the stop's thread still finishes its turn of a
    // display: the new start registers the display on a thread of its own. A thread keeps a
    // client's next call time in the client object, under its own lock, so each thread holds a
    // client of its own for the display, and the turns of both reach the display.
    TEST_F (SliceThreadTest, ALingeringThreadAndANewStartHoldClientsOfTheirOwnForOneDisplay)
    {
        HeldDisplay display;
        SliceThread thread ("slice display test", juce::Thread::Priority::normal, 20);
        thread.start ({ display.getSliceClient() });
        ASSERT_TRUE (waitWithoutHanging ([&] { return display.turn.turns > 0; }));
        const auto* const lingeringClient = thread.getThread().getClient (0);

        ASSERT_FALSE (thread.stop()) << "held in the display's turn";
        thread.start ({ display.getSliceClient() });
        const auto* const newClient = thread.getThread().getClient (0);
        ASSERT_NE (newClient, nullptr);
        EXPECT_NE (newClient, lingeringClient) << "one client object for two threads";

        display.turn.released = true;
        EXPECT_TRUE (waitWithoutHanging ([] { return SliceThread::sweepLingering() == 0; }));
        EXPECT_TRUE (waitWithoutHanging ([&] { return display.turn.ended > 1; })) << "the new thread reaches the display";
        EXPECT_TRUE (thread.stop());
    }

    // A display's link: once cut by the display's destruction, a thread that still holds it
    // calls nothing of the display and drops it; a cut waits for a turn under way.
    TEST_F (SliceThreadTest, ACutLinkCallsNothingAndACutWaitsForTheTurnUnderWay)
    {
        HeldClient target;
        auto link = std::make_shared<mbfx::gui::SliceClientLink> (target);
        const auto client = mbfx::gui::SliceClientLink::makeClient (link);

        juce::TimeSliceThread thread ("link test");
        thread.addTimeSliceClient (client.get());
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
