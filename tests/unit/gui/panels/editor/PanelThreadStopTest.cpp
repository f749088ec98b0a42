// The meter pair's and the display panel's time-slice threads when their panel goes while a
// client's turn is slow to finish: the panel's destruction neither kills the thread (a killed
// thread ends the host) nor waits for the turn (a turn waiting for a lock that the destroying
// thread holds would wait for ever); the thread finishes the turn on its own and ends, and the
// display it was digesting is not freed under it.

#include "GuiTestSupport.h"
#include "ProcessWatch.h"
#include "TestHelpers.h"

#include "gui/panels/modulation/ModulationDisplayPanel.h"
#include "gui/toolkit/StereoLevelMeter.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace panel_thread_stop_test
{
    using mbfx::gui::LevelMeter;
    using mbfx::gui::ModulationDisplayPanel;
    using mbfx::gui::SignalView;
    using mbfx::gui::StereoLevelMeter;

    enum class Hold
    {
        pastTheStopsLimit,
        untilReleased,
        onTheDestroyersLock
    };

    // The first turn of a display's digest, held: it lasts until the panel's stop has given up
    // waiting for it and then ends on its own, waits until it is released, or waits for a lock
    // that the thread destroying the panel holds. Only a watchdog gives up the wait for the lock.
    struct SlowTurn
    {
        Hold hold = Hold::pastTheStopsLimit;
        std::atomic<int> begun { 0 }, ended { 0 };
        std::atomic<bool> stopGaveUp { false }, released { false }, displayGoing { false };
        std::atomic<int> endedWhenDisplayWent { -1 };
        juce::CriticalSection destroyersLock;

        void run()
        {
            if (++begun != 1)
                return;

            if (hold == Hold::pastTheStopsLimit)
            {
                while (! stopGaveUp && ! released)
                    juce::Thread::sleep (1);
            }
            else if (hold == Hold::untilReleased)
            {
                while (! released)
                    juce::Thread::sleep (1);
            }
            else
            {
                while (! destroyersLock.tryEnter())
                {
                    if (released)
                        return;
                    juce::Thread::sleep (1);
                }
                destroyersLock.exit();
            }
            ++ended;
        }

        // From the display's destructor, before anything of it goes.
        template<typename Display>
        void displayGoes (Display& display)
        {
            displayGoing = true;
            display.cut();
            endedWhenDisplayWent = ended.load();
        }
    };

    struct SlowMeter : LevelMeter
    {
        explicit SlowMeter (SlowTurn& t) : slow (t) {}
        ~SlowMeter() override { slow.displayGoes (*this); }

        void processNewData() override
        {
            slow.run();
            LevelMeter::processNewData();
        }

        void cut() { cutSliceLink(); }
        SlowTurn& slow;
    };

    struct SlowView : SignalView
    {
        explicit SlowView (SlowTurn& t) : slow (t) {}
        ~SlowView() override { slow.displayGoes (*this); }

        int useTimeSlice() override
        {
            slow.run();
            return SignalView::useTimeSlice();
        }

        void cut() { cutSliceLink(); }
        SlowTurn& slow;
    };

    // Releases the turn, as a last resort, when the panel's destruction has not returned long
    // after any real wait: the test then fails instead of hanging.
    class Watchdog
    {
    public:
        explicit Watchdog (SlowTurn& t) : slow (t), thread ([this] { watch(); }) {}

        ~Watchdog()
        {
            {
                const std::lock_guard<std::mutex> hold (lock);
                done = true;
            }
            wake.notify_all();
            thread.join();
        }

        void watch()
        {
            std::unique_lock<std::mutex> hold (lock);
            if (! wake.wait_for (hold, std::chrono::milliseconds (testing_support::kHungTestMs), [this] { return done; }))
            {
                fired = true;
                slow.released = true;
            }
        }

        std::atomic<bool> fired { false };

    private:
        SlowTurn& slow;
        std::mutex lock;
        std::condition_variable wake;
        bool done = false;
        std::thread thread;
    };

    // Builds the panel with its slow display, shows it until the slow turn has begun, and
    // destroys the panel, then the display.
    template<typename Display, typename Panel>
    void destroyDuringASlowTurn (Hold hold, const std::string& threadName, std::function<Panel*(Display&)> makePanel)
    {
        const auto noThreadLeft = [&] { return testing_support::countThreadsNamed (threadName) == 0; };
        ASSERT_TRUE (testing_support::waitUntil (noThreadLeft, [] { juce::Thread::sleep (5); })) << "left by an earlier test";

        SlowTurn slow;
        slow.hold = hold;
        auto display = std::make_unique<Display> (slow);
        std::unique_ptr<Panel> panel (makePanel (*display));
        {
            // Taken before the turn begins and held until the panel has gone, as a host's thread
            // holds its own lock across the removal of an editor.
            const juce::ScopedLock destroying (slow.destroyersLock);
            panel->setSize (300, 80);
            testing_support::showOnDesktop (*panel);
            ASSERT_TRUE (testing_support::pumpUntil ([&] { return slow.begun > 0; })) << "the thread's first digest";

            Watchdog watchdog (slow);
            panel.reset();
            EXPECT_FALSE (watchdog.fired) << "the panel's destruction waited for the turn";
            // While the lock is still held: a turn that waits for it ends as soon as it is free.
            EXPECT_EQ (slow.ended, 0) << "the turn cannot end before it is released";
        }
        slow.stopGaveUp = true;

        // A turn that ends on its own does so while the display is still there: the thread the
        // stop handed over finishes it and ends.
        if (hold != Hold::untilReleased)
        {
            EXPECT_TRUE (testing_support::waitUntil (noThreadLeft, [] { juce::Thread::sleep (5); })) << "the thread finishes its turn and ends";
        }

        // The processor goes: the display waits for a turn still under way. That turn is let go
        // only once the display's destruction waits for it (or has returned without waiting), or
        // after the hung-test deadline.
        const int destroyer = testing_support::currentThreadId();
        bool destructionWaitedOrReturned = false;
        std::thread releaser ([&] {
            destructionWaitedOrReturned = testing_support::waitUntil (
                [&] { return slow.endedWhenDisplayWent >= 0 || (slow.displayGoing && testing_support::isThreadWaitingOnLock (destroyer)); },
                [] { std::this_thread::yield(); });
            slow.released = true;
        });
        display.reset();
        releaser.join();
        EXPECT_TRUE (destructionWaitedOrReturned) << "the display's destruction neither waited for the turn nor returned";
        EXPECT_EQ (slow.endedWhenDisplayWent, 1) << "the turn ended, not killed, before the display went";

        EXPECT_TRUE (testing_support::waitUntil (noThreadLeft, [] { juce::Thread::sleep (5); })) << "the thread ends";
    }

    class PanelThreadStop : public testing_support::GuiTest
    {
    protected:
        void SetUp() override
        {
            if (! testing_support::hasDisplay())
                GTEST_SKIP() << "the threads run while their panels are on screen";
            GuiTest::SetUp();
            // Where the destroying thread (this one) waits is read from the system.
            const int self = testing_support::currentThreadId();
            ASSERT_TRUE (testing_support::canSeeThreadCalls (self))
                << "cannot read " << testing_support::threadCallFile (self) << ", which tells where a thread waits";
        }
    };

    TEST_F (PanelThreadStop, APanelGoesWhileItsThreadIsInASlowTurn)
    {
        struct Case
        {
            const char* what;
            Hold hold;
        };
        const Case cases[] = {
            { "a turn that outlasts the stop's limit", Hold::pastTheStopsLimit },
            { "a turn that waits to be released", Hold::untilReleased },
            { "a turn that waits for the lock the destroying thread holds", Hold::onTheDestroyersLock },
        };

        for (const auto& c : cases)
        {
            {
                SCOPED_TRACE (std::string ("meter pair, ") + c.what);
                LevelMeter right;
                destroyDuringASlowTurn<SlowMeter, StereoLevelMeter> (c.hold, "Meter Thread", [&right] (SlowMeter& left) {
                    return new StereoLevelMeter (left, right);
                });
            }
            {
                SCOPED_TRACE (std::string ("display panel, ") + c.what);
                destroyDuringASlowTurn<SlowView, ModulationDisplayPanel> (c.hold, "Mod Disp Thread", [] (SlowView& view) {
                    return new ModulationDisplayPanel (view);
                });
            }
        }
    }

} // namespace panel_thread_stop_test
