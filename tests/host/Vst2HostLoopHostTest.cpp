#include "EditorPing.h"
#include "ExpectedParameters.h"
#include "NativeVst2Host.h"
#include "PluginHost.h"
#include "ProcessWatch.h"
#include "ScreenPointer.h"
#include "TestHelpers.h"
#include "Vst2Numbers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A VST2 editor whose host drives the message loop with idle calls that come late, as a busy
// host's timer does, or not at all while the host's thread is inside a longer call: the plug-in's
// own message thread serves the editor meanwhile. Whatever it does then, the host never hangs,
// the editor's work is done by one thread at a time, and the host's calls into the plug-in come
// back.
namespace vst2_host_loop
{
    using namespace host::native;
    using host::HostWindow;

    // Where the host window shows the editor: below the screen's top left, where other tests open
    // their windows, with room to grow.
    const juce::Point<int> kWindowAt { 40, 540 };

    // A host built on the framework takes its message manager lock in every call the plug-in
    // makes into it, and its own message thread holds it while it works, idle calls included.
    // This host takes one lock so: a call from another thread waits while the host's thread
    // works. It counts the calls that came from another thread.
    class LockingHost
    {
    public:
        LockingHost() : instance (host::pluginPath (host::Kind::vst2).toStdString())
        {
            instance.setCallbackHook ([this] (int, bool entering) {
                if (entering)
                {
                    hostLock.lock();
                    if (std::this_thread::get_id() != hostThread)
                        ++callsFromOtherThreads;
                }
                else
                {
                    hostLock.unlock();
                }
            });
        }

        ~LockingHost()
        {
            const std::lock_guard<std::recursive_mutex> lock (hostLock);
            instance.closeEditor();
        }

        bool open()
        {
            const std::lock_guard<std::recursive_mutex> lock (hostLock);
            if (! instance.isValid() || ! instance.openEditor())
                return false;
            instance.getWindow().move (kWindowAt.x, kWindowAt.y);
            return true;
        }

        // One turn of the host's loop, the lock held while it works.
        void turn()
        {
            {
                const std::lock_guard<std::recursive_mutex> lock (hostLock);
                instance.idleCall();
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        void turns (int n)
        {
            for (int i = 0; i < n; ++i)
                turn();
        }

        struct Sizes
        {
            std::pair<int, int> window, child, editor;
            bool agree() const { return window == child && child == editor; }
        };

        Sizes sizes()
        {
            const std::lock_guard<std::recursive_mutex> lock (hostLock);
            const auto g = instance.getWindow().geometry();
            return { { g.width, g.height }, instance.getWindow().childSize(), instance.editorSize() };
        }

        HostWindow& window() { return instance.getWindow(); }

        // Before the instance, which calls the host until it is gone.
        std::recursive_mutex hostLock;
        const std::thread::id hostThread = std::this_thread::get_id();
        std::atomic<int> callsFromOtherThreads { 0 };
        Vst2Instance instance;
    };

    std::string text (std::pair<int, int> s) { return std::to_string (s.first) + " x " + std::to_string (s.second); }

    // The editor's size as the settings file holds it ({0, 0} while it holds none or cannot be
    // read, as when a write is under way).
    std::pair<int, int> storedWindowSize()
    {
        juce::PropertiesFile::Options o;
        o.applicationName = "VU-ZODOVA2 deza";
        o.filenameSuffix = "ini";
        o.folderName = "VI-Razarov";
        juce::PropertiesFile settings (o);
        return { settings.getIntValue ("window_width"), settings.getIntValue ("window_height") };
    }

    // A corner drag by (311, 100): a step along the editor's aspect ratio (1150 by 370,
    // 3.108108), so the size it ends at is the dragged one, give or take the pixel the ratio
    // rounds to. The rounds drag out and back in turns.
    constexpr int kDragX = 311, kDragY = 100;
    constexpr int kRounds = 20;
    constexpr int kDragMoves = 10;
    constexpr int kShortestPauseMs = 300, kLongestPauseMs = 1000;
    // Another test's window may cover the corner for a moment: a press it took is made again.
    constexpr int kPressAttempts = 5;

    // The host's idle calls pause while the user drags the editor's corner: its thread is busy
    // elsewhere, holding its lock, for 300 ms to 1 s, the pointer moving all the while, and on
    // until the plug-in's own message thread has handled the drag (the editor's window answers a
    // ping sent after the last move); then the host's late idle call comes, still under the lock,
    // and its loop turns on. The host never hangs, the editor ends at the dragged size, the
    // host's window and the editor's window have it too, and the editor stores it.
    TEST (Vst2HostLoopLateIdle, ACornerDragWhileTheHostsIdleCallsComeLateEndsAtTheDraggedSize)
    {
        if (! HostWindow().isOpen())
            GTEST_SKIP() << "no X display";
        const testing_support::HangGuard guard ("Vst2HostLoopLateIdle", 4 * testing_support::kHungTestMs);
        testing_support::ScreenPointer pointer;
        ASSERT_TRUE (pointer.isAvailable()) << "the X server's XTEST extension (and libXtst) is needed to drag the corner";

        LockingHost h;
        ASSERT_TRUE (h.open());
        host::EditorPing ping;
        ASSERT_TRUE (ping.watch (h.window().windowId(), testing_support::kHungTestMs))
            << "the X server's RECORD extension (and libXtst) is needed to see the plug-in answer its editor's events";
        auto settled = [&] (const std::function<bool (const LockingHost::Sizes&)>& outcome) {
            return testing_support::waitUntil (
                [&] {
                    const auto s = h.sizes();
                    return s.agree() && outcome (s);
                },
                [&] { h.turn(); });
        };
        ASSERT_TRUE (settled ([] (const LockingHost::Sizes& s) { return s.editor.first > 0; })) << "the editor never took its window's size";
        h.callsFromOtherThreads = 0;

        for (int round = 0; round < kRounds; ++round)
        {
            const int pauseMs = kShortestPauseMs + (kLongestPauseMs - kShortestPauseMs) * round / (kRounds - 1);
            const int sign = round % 2 == 0 ? 1 : -1;
            const juce::Point<int> by { sign * kDragX, sign * kDragY };
            const auto before = h.sizes().editor;

            // The resizer lies in the editor's bottom right corner.
            bool pressed = false;
            juce::Point<int> corner;
            for (int attempt = 0; attempt < kPressAttempts && ! pressed; ++attempt)
            {
                const auto g = h.window().geometry();
                corner = { g.x + g.width - 6, g.y + g.height - 6 };
                h.window().raise();
                pointer.moveTo (corner);
                h.turns (5);
                pressed = h.window().isTopmostAt (corner.x, corner.y);
            }
            ASSERT_TRUE (pressed) << "round " << round << ": another window kept covering the editor's corner";
            pointer.press();
            h.turns (5);

            bool servedWhilePaused = false;
            {
                const std::lock_guard<std::recursive_mutex> busy (h.hostLock);
                for (int m = 1; m <= kDragMoves; ++m)
                {
                    pointer.moveTo (corner + juce::Point<int> (by.x * m / kDragMoves, by.y * m / kDragMoves));
                    std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs / kDragMoves));
                }
                // The ping reaches the editor after every move: its answer means the drag has been
                // handled, by the plug-in's own thread, as the host's thread makes no call now
                // (also an event that a round trip took into Xlib's own queue, out of the
                // descriptor's sight).
                pointer.waitForServer();
                const auto first = ping.send();
                servedWhilePaused = testing_support::waitUntil ([&] { return ping.answered (first); },
                                                                [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); });
                h.instance.idleCall();
            }
            pointer.release();
            ASSERT_TRUE (servedWhilePaused) << "round " << round << ": nothing handled the editor's events while the host's idle calls "
                                            << "were paused";

            const std::pair<int, int> dragged { before.first + by.x, before.second + by.y };
            const bool atDraggedSize = settled ([&] (const LockingHost::Sizes& s) {
                return std::abs (s.editor.first - dragged.first) <= 1 && std::abs (s.editor.second - dragged.second) <= 1;
            });
            // The size may come before the release is handled: turns for the release, so that the
            // editor's next press (or another editor's in this process) starts with the button up.
            h.turns (20);
            const auto after = h.sizes();
            ASSERT_TRUE (atDraggedSize) << "round " << round << " (idle calls paused " << pauseMs << " ms), dragged from "
                                        << text (before) << " to about " << text (dragged) << ": host window "
                                        << text (after.window) << ", editor's window " << text (after.child) << ", editor "
                                        << text (after.editor);
        }

        // The editor stores its size a moment after the last change: the one it ended at.
        EXPECT_TRUE (testing_support::waitUntil ([&] { return storedWindowSize() == h.sizes().editor; }, [&] { h.turn(); }))
            << "stored " << text (storedWindowSize()) << ", editor " << text (h.sizes().editor);
        EXPECT_EQ (h.instance.numNestedSizeWindows(), 0) << "the plug-in asked for a size inside the host's handling of another";
        EXPECT_EQ (h.callsFromOtherThreads.load(), 0) << "the plug-in called the host from a thread of its own while the editor was open";
    }

    // The host's thread is inside a longer call into the plug-in (a state load, switching the
    // plug-in on), held up in one of the calls the plug-in makes back into it until the
    // plug-in's watch of the idle calls, with the host silent for longer than the watch waits
    // before the plug-in's own message thread serves the editor, has looked again. That thread
    // must not start serving then: the host's call began as the message thread and may still do
    // the editor's work. A click on the editor meanwhile is handled only once the call has
    // returned and the host's loop turns again.
    enum class LongCall
    {
        stateLoad,
        switchOn
    };

    struct LongCallCase
    {
        const char* name;
        LongCall call;
        int heldUpIn; // the host's answer to this request takes long
    };

    const LongCallCase longCallCases[] = {
        { "StateLoad", LongCall::stateLoad, vst24::audioMasterAutomate },
        { "SwitchingOn", LongCall::switchOn, vst24::audioMasterGetCurrentProcessLevel },
    };

    // The low band's first unit's power button at the editor's base size (1150 by 370), and
    // its parameter (on by default).
    const juce::Point<int> kLowUnitPowerAtBase { 52, 129 };
    int lowUnitPowerIndex()
    {
        const auto rows = expected::lowBandBlock();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == "low_unit1_onoff")
                return (int) i;
        return -1;
    }
    constexpr int kBaseWidth = 1150, kBaseHeight = 370;
    // How long the plug-in waits for idle calls before its own message thread serves the editor.
    constexpr juce::uint32 kHostSilenceMs = 250;
    // A thread that has blocked this often since a moment has woken and run in between at least
    // once from start to end.
    constexpr long long kBlocksForAWholeTurn = 3;
    constexpr int kCaseAttempts = 5;

    // The threads that have come since before the editor opened and have not named themselves
    // (they carry the name of the host's thread, which made them): the plug-in's watch of the
    // host's idle calls alone, whose name is too long for the system to take, once every other
    // new thread has taken its name.
    std::vector<int> unnamedNewThreads (const std::vector<int>& before)
    {
        const auto hostThreadName = testing_support::threadName (testing_support::currentThreadId());
        std::vector<int> found;
        for (const int id : testing_support::threadIds())
            if (std::find (before.begin(), before.end(), id) == before.end() && testing_support::threadName (id) == hostThreadName)
                found.push_back (id);
        return found;
    }

    std::string describeThreads (const std::vector<int>& ids)
    {
        std::string text;
        for (const int id : ids)
            text += " " + std::to_string (id) + " \"" + testing_support::threadName (id) + "\"";
        return text;
    }

    class Vst2HostLoopCallInProgress : public ::testing::TestWithParam<LongCallCase>
    {
    };

    TEST_P (Vst2HostLoopCallInProgress, NoOtherThreadServesTheEditorUntilTheHostsCallHasReturned)
    {
        const auto& c = GetParam();
        if (! HostWindow().isOpen())
            GTEST_SKIP() << "no X display";
        const testing_support::HangGuard guard (c.name, 2 * testing_support::kHungTestMs);
        const int powerIndex = lowUnitPowerIndex();
        ASSERT_GE (powerIndex, 0);
        testing_support::ScreenPointer pointer;
        ASSERT_TRUE (pointer.isAvailable()) << "the X server's XTEST extension (and libXtst) is needed to click the editor";

        bool disturbed = true;
        for (int attempt = 0; attempt < kCaseAttempts && disturbed; ++attempt)
        {
            // Before the instance, which calls the host until it is gone.
            const auto hostThread = std::this_thread::get_id();
            bool heldUp = false, begunTooLate = false, servedDuringTheCall = false, watchLookedAgain = false;
            juce::uint32 lastTurnBegan = 0, lastTurnEnded = 0;
            juce::Point<int> powerButton;
            Vst2Instance instance (host::pluginPath (host::Kind::vst2).toStdString());
            const auto threadsBeforeTheEditor = testing_support::threadIds();
            ASSERT_TRUE (instance.isValid() && instance.openEditor());
            auto& window = instance.getWindow();
            window.move (kWindowAt.x, kWindowAt.y);
            ASSERT_TRUE (instance.idleUntil ([&] {
                const auto g = window.geometry();
                return g.width > 0 && window.childSize() == std::make_pair (g.width, g.height) && instance.editorSize() == window.childSize();
            }));
            std::vector<int> newThreads;
            ASSERT_TRUE (instance.idleUntil ([&] { return (newThreads = unnamedNewThreads (threadsBeforeTheEditor)).size() == 1; }))
                << "not one unnamed thread came with the editor:" << describeThreads (newThreads);
            const int watch = newThreads.front();
            ASSERT_GE (testing_support::timesThreadBlocked (watch), 0) << "cannot read " << testing_support::threadStatusFile (watch);
            for (int i = 0; i < 50; ++i)
                instance.idle();
            ASSERT_EQ (instance.getParameter (powerIndex), 1.0f);
            const auto chunk = instance.getChunk();
            ASSERT_FALSE (chunk.empty());

            const auto g = window.geometry();
            powerButton = { g.x + kLowUnitPowerAtBase.x * g.width / kBaseWidth, g.y + kLowUnitPowerAtBase.y * g.height / kBaseHeight };
            instance.setCallbackHook ([&] (int opcode, bool entering) {
                if (! entering || opcode != c.heldUpIn || heldUp || std::this_thread::get_id() != hostThread)
                    return;
                heldUp = true;
                // Had the host been silent long enough before its call began, the watch could
                // rightly have handed the editor over already: the attempt proves nothing then.
                begunTooLate = juce::Time::getMillisecondCounter() - lastTurnBegan >= kHostSilenceMs;
                if (begunTooLate)
                    return;
                window.raise();
                disturbed = ! window.isTopmostAt (powerButton.x, powerButton.y);
                pointer.click (powerButton);
                pointer.waitForServer();

                // Held until the watch, past its wait, has looked again (it looks on each wake-up,
                // and one that hands over waits for the host's next turn), or until another
                // thread has handled the click.
                long long blocked = -1;
                watchLookedAgain = testing_support::waitUntil (
                    [&] {
                        servedDuringTheCall = instance.getParameter (powerIndex) != 1.0f;
                        if (blocked < 0 && juce::Time::getMillisecondCounter() - lastTurnEnded > kHostSilenceMs)
                            blocked = testing_support::timesThreadBlocked (watch);
                        return servedDuringTheCall || (blocked >= 0 && testing_support::timesThreadBlocked (watch) >= blocked + kBlocksForAWholeTurn);
                    },
                    [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); });
            });

            // The host's last turn just before its call.
            lastTurnBegan = juce::Time::getMillisecondCounter();
            instance.idleCall();
            lastTurnEnded = juce::Time::getMillisecondCounter();
            if (c.call == LongCall::stateLoad)
                instance.setChunk (chunk);
            else
                ASSERT_TRUE (instance.startProcessing (44100.0, 512));
            ASSERT_TRUE (heldUp) << "the plug-in made no such call into the host";
            if (begunTooLate)
                continue;
            EXPECT_FALSE (servedDuringTheCall) << "another thread handled the click while the host's call was in progress";
            ASSERT_TRUE (watchLookedAgain) << "the plug-in's watch of the idle calls never looked again while the host's call was held up";
            if (disturbed)
                continue;

            EXPECT_TRUE (instance.idleUntil ([&] { return instance.getParameter (powerIndex) == 0.0f; }))
                << "the click never reached the power button";
            return;
        }
        FAIL() << "other windows covered the editor, or the host's call began too late, at every attempt";
    }

    INSTANTIATE_TEST_SUITE_P (Calls, Vst2HostLoopCallInProgress, ::testing::ValuesIn (longCallCases),
                              [] (const ::testing::TestParamInfo<LongCallCase>& p) { return std::string (p.param.name); });
}
