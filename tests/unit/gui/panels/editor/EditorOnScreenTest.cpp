// The editor's meter and display threads, the meters' repaint timers and the signal view's
// capture run only while the editor is on screen: a host may build the editor long before it
// shows it (a VST3 view made at load) or hide its window without closing it.

#include "EditorTestSupport.h"
#include "ProcessWatch.h"

#include "gui/toolkit/OnScreenWatch.h"
#include "gui/toolkit/StereoLevelMeter.h"

#include <filesystem>
#include <fstream>

namespace
{
    using mbfx::gui::OnScreenWatch;

    class OnScreenWatchTest : public testing_support::GuiTest
    {
    protected:
        void SetUp() override
        {
            if (! testing_support::hasDisplay())
                GTEST_SKIP() << "windows on screen need a display";
            GuiTest::SetUp();
        }
    };

    class EditorOnScreenTest : public testing_support::EditorTest
    {
    protected:
        void SetUp() override
        {
            if (! testing_support::hasDisplay())
                GTEST_SKIP() << "windows on screen need a display";
            EditorTest::SetUp();
        }

        // The editor's threads as the system lists them, and what runs on the message thread.
        struct Running
        {
            int meterThreads, displayThreads, meterTimers;
            bool capture;
        };

        Running running()
        {
            int timers = 0;
            for (int m = 0; m < 8; ++m)
                timers += processor->getMeter (m).isTimerRunning() ? 1 : 0;
            return { testing_support::countThreadsNamed ("Meter Thread"), testing_support::countThreadsNamed ("Mod Disp Thread"), timers,
                     processor->getSignalView().isCaptureEnabled() };
        }

        bool runsFully()
        {
            const auto r = running();
            return r.meterThreads == 4 && r.displayThreads == 1 && r.meterTimers == 8 && r.capture;
        }

        bool runsNothing()
        {
            const auto r = running();
            return r.meterThreads == 0 && r.displayThreads == 0 && r.meterTimers == 0 && ! r.capture;
        }

        std::string describe()
        {
            const auto r = running();
            return std::to_string (r.meterThreads) + " meter threads, " + std::to_string (r.displayThreads)
                   + " display threads, " + std::to_string (r.meterTimers) + " meter timers, capture "
                   + (r.capture ? "on" : "off");
        }
    };
}

// The watch follows the window: the top level visible on the desktop and every ancestor of the
// watched component visible; the watched component's own visibility is its owner's business.
TEST_F (OnScreenWatchTest, FollowsTheWindowTheComponentSitsIn)
{
    juce::Component window, section, watched;
    window.setSize (200, 100);
    window.addAndMakeVisible (section);
    section.setBounds (0, 0, 100, 100);
    section.addAndMakeVisible (watched);
    watched.setBounds (0, 0, 50, 50);

    juce::Array<bool> reports;
    {
        OnScreenWatch watch (watched, [&reports] (bool shown) { reports.add (shown); });
        EXPECT_FALSE (watch.isOnScreen()) << "no window yet";
        EXPECT_FALSE (OnScreenWatch::isCheckTimerRunning()) << "nothing to check without a window";

        struct Step
        {
            const char* what;
            std::function<void()> change;
            bool onScreen;
        };
        const Step steps[] = {
            { "shown on the desktop", [&] { testing_support::showOnDesktop (window); }, true },
            { "the window hidden", [&] { window.setVisible (false); }, false },
            { "the window shown again", [&] { window.setVisible (true); }, true },
            { "the watched component hidden by its owner", [&] { watched.setVisible (false); }, true },
            { "its section hidden", [&] { section.setVisible (false); }, false },
            { "its section shown", [&] { section.setVisible (true); }, true },
            { "taken out of the window", [&] { window.removeChildComponent (&section); }, false },
            { "put back", [&] { window.addAndMakeVisible (section); }, true },
            // No event tells of this one: the shared check finds it.
            { "the window taken off the desktop", [&] { window.removeFromDesktop(); }, false },
            { "on the desktop again", [&] { window.addToDesktop (0); }, true },
        };

        for (const auto& step : steps)
        {
            step.change();
            EXPECT_TRUE (testing_support::pumpUntil ([&] { return watch.isOnScreen() == step.onScreen; })) << step.what;
            EXPECT_EQ (reports.getLast(), step.onScreen) << step.what;
        }

        // Each change reported once.
        for (int i = 1; i < reports.size(); ++i)
            EXPECT_NE (reports[i], reports[i - 1]) << "report " << i;
        EXPECT_TRUE (OnScreenWatch::isCheckTimerRunning()) << "a window to check";

        window.removeFromDesktop();
        EXPECT_TRUE (testing_support::pumpUntil ([] { return ! OnScreenWatch::isCheckTimerRunning(); }))
            << "no window left to check";
    }
    EXPECT_FALSE (OnScreenWatch::isCheckTimerRunning());
}

// A host that hides the editor's window and stops driving the message loop (a VST2 "hide"
// without effEditClose) leaves no check running: the gate then holds the window's threads until
// the message thread confirms the window again.
TEST_F (OnScreenWatchTest, TheGateHoldsTheThreadWhileNoCheckConfirmsTheWindow)
{
    juce::Component window;
    window.setSize (200, 100);
    OnScreenWatch watch (window, [] (bool) {});
    OnScreenWatch::ThreadGate gate (watch);

    struct Counter : juce::TimeSliceClient
    {
        std::atomic<int> calls { 0 };
        int useTimeSlice() override
        {
            ++calls;
            return 5;
        }
    } counter;

    juce::TimeSliceThread thread ("gated");
    thread.addTimeSliceClient (&gate);
    thread.addTimeSliceClient (&counter);
    thread.startThread();

    const auto counts = [&counter] (std::function<void()> meanwhile) {
        const int before = counter.calls;
        return testing_support::waitUntil ([&] { return counter.calls > before + 2; }, meanwhile);
    };

    EXPECT_FALSE (watch.isConfirmedOnScreen()) << "not on screen yet";
    testing_support::showOnDesktop (window);
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return watch.isConfirmedOnScreen(); }));
    EXPECT_TRUE (counts ([] { testing_support::pumpMessages (5); })) << "confirmed: the clients run";

    // No message loop: the confirmation runs out, and once the gate has taken the thread its
    // other clients get no call at all.
    ASSERT_TRUE (testing_support::waitUntil ([&] { return ! watch.isConfirmedOnScreen(); }, [] { juce::Thread::sleep (20); }));
    ASSERT_TRUE (testing_support::waitUntil ([&] { return gate.isHolding(); }, [] { juce::Thread::sleep (20); }));
    const int held = counter.calls;
    juce::Thread::sleep (2 * OnScreenWatch::checkIntervalMs);
    EXPECT_EQ (counter.calls.load(), held) << "held while unconfirmed";

    // The loop runs again: the check confirms the window and the thread goes on.
    EXPECT_TRUE (counts ([] { testing_support::pumpMessages (5); })) << "confirmed again";

    // Asked to stop while held, the thread stops at once (not after its timeout).
    window.removeFromDesktop();
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return ! watch.isOnScreen(); }));
    EXPECT_TRUE (thread.stopThread (10000));
}

// A meter pair whose thread the gate holds (its window hidden by a host that stopped driving the
// message loop) still stops at once when the window goes: the removal does not wait for the
// gate to let go.
TEST_F (OnScreenWatchTest, AHeldMeterThreadStopsWhenItsWindowGoes)
{
    // Counted by name: a stop that gives up leaves the pair a fresh thread object, while the
    // thread it let go may still run.
    const auto meterThreads = [] { return testing_support::countThreadsNamed ("Meter Thread"); };
    ASSERT_TRUE (testing_support::waitUntil ([&] { return meterThreads() == 0; }, [] { juce::Thread::sleep (5); }))
        << "left by an earlier test";

    mbfx::gui::LevelMeter left, right;
    mbfx::gui::StereoLevelMeter pair (left, right);
    pair.setSize (40, 100);
    testing_support::showOnDesktop (pair);
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return meterThreads() == 1; }));

    ASSERT_TRUE (testing_support::waitUntil ([&] { return pair.getGate().isHolding(); }, [] { juce::Thread::sleep (20); }));
    pair.removeFromDesktop();
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return meterThreads() == 0; })) << meterThreads() << " meter threads";
    EXPECT_FALSE (pair.isRunning());
}

// An editor built but not shown runs nothing; on the desktop and visible it runs its four meter
// threads with the meters' timers, its display thread and, after the capture delay, the signal
// view's capture; hidden or taken off the desktop it stops them all, and shown again it starts
// them again. Closed, it leaves nothing running.
TEST_F (EditorOnScreenTest, ThreadsTimersAndCaptureRunOnlyWhileTheEditorIsOnScreen)
{
    ASSERT_NO_FATAL_FAILURE (openEditor());
    testing_support::pumpMessages (50);
    EXPECT_TRUE (runsNothing()) << "built, not shown: " << describe();

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool runs;
    };
    const Step steps[] = {
        { "shown on the desktop", [this] { testing_support::showOnDesktop (*editor); }, true },
        { "hidden", [this] { editor->setVisible (false); }, false },
        { "shown again", [this] { editor->setVisible (true); }, true },
        { "taken off the desktop", [this] { editor->removeFromDesktop(); }, false },
        { "on the desktop again", [this] { editor->addToDesktop (0); }, true },
    };
    for (const auto& step : steps)
    {
        step.change();
        EXPECT_TRUE (testing_support::pumpUntil ([&] { return step.runs ? runsFully() : runsNothing(); }))
            << step.what << ": " << describe();
    }

    editor.reset();
    EXPECT_TRUE (testing_support::pumpUntil ([this] { return runsNothing(); })) << "closed: " << describe();
    EXPECT_FALSE (OnScreenWatch::isCheckTimerRunning());
}
