#include "NativeVst2Host.h"
#include "OwnXServer.h"
#include "PluginHost.h"
#include "ProcessWatch.h"
#include "NativeVst3Host.h"
#include "ScreenPointer.h"
#include "ScreenWindows.h"
#include "StandardErrorLog.h"
#include "TestHelpers.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Editor lifetimes as real hosts play them: views created when the plug-in loads and released in
// the host's own order (Carla), two editors served by one host run loop (hosts built on JUCE's
// VST3 hosting), and the plug-in loaded first on an X server without a window manager (a
// headless rack host).
namespace
{
    using namespace host::native;
    using host::HostWindow;

    // The editor's background at (575, 1), where no child panel lies; the host window's fill.
    constexpr std::uint32_t kLifetimeEditorBackground = 0x262624;

    bool waitForPaint (RunLoop& runLoop, Vst3EditorWindow& editor)
    {
        auto& window = editor.getWindow();
        return runLoop.runUntil ([&] { return window.pixelAt (575, 1) == kLifetimeEditorBackground; }, &window);
    }

    // The module still works after the plug-ins went: a new instance shows its editor.
    void expectANewInstanceShowsItsEditor (Vst3Module& module, RunLoop& runLoop)
    {
        Vst3Instance again (module);
        ASSERT_TRUE (again.isValid());
        Vst3EditorWindow editor (again, runLoop);
        ASSERT_TRUE (editor.open());
        EXPECT_TRUE (waitForPaint (runLoop, editor));
        editor.close();
        again.remove (RemovalOrder::controllerFirst);
    }

    // A host that serves the plug-in's descriptors from a second thread of its own besides the
    // one that attaches the views (Carla's engine thread serves its run loop while the editor
    // shows, and stops when it hides the editor). While it runs, the host's main thread does not
    // serve the loop.
    class SecondServingThread
    {
    public:
        explicit SecondServingThread (RunLoop& loop) : runLoop (loop) {}
        ~SecondServingThread() { stop(); }

        // Starts serving and returns once the second thread has served the plug-in at least once.
        bool start()
        {
            const int callsBefore = runLoop.numHandlerCalls();
            running = true;
            thread = std::thread ([this] { while (running) runLoop.runOnce (2); });
            return testing_support::waitUntil ([&] { return runLoop.numHandlerCalls() > callsBefore; },
                                               [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); });
        }

        void stop()
        {
            running = false;
            if (thread.joinable())
                thread.join();
        }

    private:
        RunLoop& runLoop;
        std::atomic<bool> running { false };
        std::thread thread;
    };

    struct CarlaOrderCase
    {
        const char* name;
        std::vector<int> editorOrder;   // editors shown and hidden, one after the other
        std::vector<int> openAtRemoval; // editors left showing when the plug-ins go
        std::vector<int> removalOrder;  // instances removed: view, then controller, then component
    };

    class CarlaOrderVst3 : public ::testing::TestWithParam<CarlaOrderCase>
    {
    };

    const CarlaOrderCase carlaOrderCases[] = {
        { "ShowHideFirstRemoveAll", { 0 }, {}, { 1, 0 } },
        { "ShowHideFirstRemoveFirstThenSecond", { 0 }, {}, { 0, 1 } },
        { "ShowBothHideBothRemoveAll", { 0, 1 }, {}, { 1, 0 } },
        { "RemoveAllWhileFirstShows", {}, { 0 }, { 1, 0 } },
        { "ShowHideSecondRemoveFirstThenSecond", { 1 }, {}, { 0, 1 } },
    };
}

// The host makes each instance's view when it loads the plug-in, before any editor is shown;
// shows and hides editors in those views, a second host thread serving the run loop while one shows;
// then releases each instance's view, controller and component in its own order. Every
// scenario must end, and a further instance must work afterwards.
TEST_P (CarlaOrderVst3, ViewsMadeAtLoadAndReleasedInTheHostsOrderNeverHang)
{
    const auto& scenario = GetParam();
    HostWindow probe;
    if (! probe.isOpen())
        GTEST_SKIP() << "no X display";
    const testing_support::HangGuard guard (scenario.name, 2 * testing_support::kHungTestMs);

    RunLoop runLoop;
    Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
    ASSERT_TRUE (module.isLoaded());

    std::unique_ptr<Vst3Instance> instances[2];
    std::unique_ptr<Vst3EditorWindow> editors[2];
    for (int i = 0; i < 2; ++i)
    {
        instances[i] = std::make_unique<Vst3Instance> (module);
        ASSERT_TRUE (instances[i]->isValid());
        editors[i] = std::make_unique<Vst3EditorWindow> (*instances[i], runLoop);
        ASSERT_TRUE (editors[i]->createView()) << "view " << i << " at load";
    }

    // Shown by the main thread; then the second thread serves the loop for a while and stops,
    // and the main thread hides the editor.
    auto show = [&] (int i) {
        ASSERT_TRUE (editors[i]->open()) << "editor " << i;
        ASSERT_TRUE (waitForPaint (runLoop, *editors[i])) << "editor " << i << " never painted";
    };

    for (int i : scenario.editorOrder)
    {
        show (i);
        if (HasFatalFailure())
            return;
        SecondServingThread second (runLoop);
        ASSERT_TRUE (second.start());
        second.stop();
        editors[i]->detach();
        runLoop.runOnce (0);
    }
    // Editors left showing: the second thread has served them last when the main thread
    // removes the plug-ins.
    for (int i : scenario.openAtRemoval)
    {
        show (i);
        if (HasFatalFailure())
            return;
        SecondServingThread second (runLoop);
        ASSERT_TRUE (second.start());
    }

    for (int i : scenario.removalOrder)
    {
        editors[i]->close();
        instances[i]->remove (RemovalOrder::controllerFirst);
    }
    for (auto& editor : editors)
        editor.reset();
    for (auto& instance : instances)
        instance.reset();

    expectANewInstanceShowsItsEditor (module, runLoop);
}

INSTANTIATE_TEST_SUITE_P (Hosts, CarlaOrderVst3, ::testing::ValuesIn (carlaOrderCases),
                          [] (const ::testing::TestParamInfo<CarlaOrderCase>& p) { return std::string (p.param.name); });

// Two instances whose editors share one host run loop; one editor closes, the other must still
// get its events: it repaints when the host changes a parameter, and an effect-type change (done
// on the plug-in's message thread) completes.
namespace
{
    class SharedRunLoopVst3 : public ::testing::TestWithParam<int>
    {
    };

    std::vector<std::uint32_t> captureOf (HostWindow& window)
    {
        int width = 0, height = 0;
        return window.capture (width, height);
    }
}

TEST_P (SharedRunLoopVst3, ClosingOneEditorLeavesTheOtherServed)
{
    const int closed = GetParam();
    const int kept = 1 - closed;
    HostWindow probe;
    if (! probe.isOpen())
        GTEST_SKIP() << "no X display";
    const testing_support::HangGuard guard ("shared run loop", 2 * testing_support::kHungTestMs);

    RunLoop runLoop;
    Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
    ASSERT_TRUE (module.isLoaded());
    Vst3Instance first (module), second (module);
    Vst3Instance* instances[2] = { &first, &second };
    ASSERT_TRUE (first.isValid() && second.isValid());

    std::unique_ptr<Vst3EditorWindow> editors[2];
    for (int i = 0; i < 2; ++i)
    {
        editors[i] = std::make_unique<Vst3EditorWindow> (*instances[i], runLoop);
        ASSERT_TRUE (editors[i]->open());
        ASSERT_TRUE (waitForPaint (runLoop, *editors[i])) << "editor " << i;
    }

    auto& keptInstance = *instances[kept];
    ASSERT_TRUE (keptInstance.startProcessing (44100.0, 512));
    // Only the low band is heard, and its unit is off: the band is silent while a type change
    // runs and sounds again once the new effect is ready.
    ASSERT_TRUE (keptInstance.setParameter ("LowBand Solo", 1.0));
    ASSERT_TRUE (keptInstance.setParameter ("Low Unit1 OnOff", 0.0));

    editors[closed]->close();
    runLoop.runOnce (0);
    EXPECT_GT (runLoop.numEventHandlers(), 0u) << "the open editor keeps its place in the host's loop";

    auto& window = editors[kept]->getWindow();
    ASSERT_TRUE (runLoop.runUntil ([&] { return window.pixelAt (575, 1) == kLifetimeEditorBackground; }, &window));
    const auto before = captureOf (window);
    ASSERT_TRUE (keptInstance.setParameter ("LowBand Out", 0.95));
    EXPECT_TRUE (runLoop.runUntil ([&] { return captureOf (window) != before; }, &window))
        << "the open editor never repainted after the host changed a parameter";

    // The effect-type change: silence, then sound again through the new effect.
    ASSERT_TRUE (keptInstance.setParameter ("Low Unit1 FxType", 7.0 / 22.0));
    juce::Random random (3);
    std::array<float, 512> left {}, right {};
    bool wentSilent = false, soundsAgain = false;
    EXPECT_TRUE (runLoop.runUntil ([&] {
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = 0.25f * (random.nextFloat() - 0.5f);
        if (! keptInstance.process (left.data(), right.data(), (int) left.size()))
            return true;
        const bool silent = std::all_of (left.begin(), left.end(), [] (float v) { return v == 0.0f; });
        wentSilent = wentSilent || silent;
        soundsAgain = wentSilent && ! silent;
        return soundsAgain;
    },
                                   &window))
        << "the effect-type change never completed";
    EXPECT_TRUE (soundsAgain);

    keptInstance.stopProcessing();
    editors[kept]->close();
    EXPECT_EQ (runLoop.numEventHandlers(), 0u);
}

INSTANTIATE_TEST_SUITE_P (Closing, SharedRunLoopVst3, ::testing::Values (0, 1),
                          [] (const ::testing::TestParamInfo<int>& p) { return p.param == 0 ? std::string ("FirstClosedFirst") : std::string ("SecondClosedFirst"); });

// The plug-in as the first client of a fresh X server without a window manager. A child process
// (this program, running only BareXServerChild) gets the server: it loads the plug-in before any
// window of its own exists, then shows the editor. Xlib's default handler ends a process on any
// X error, so the child's exit status tells.
namespace
{
    const char* const kBareChildFormat = "MBFX_BARE_X_CHILD";

    class BareXServer : public ::testing::TestWithParam<const char*>
    {
    };
}

TEST_P (BareXServer, EditorOpensWhenThePlugInIsTheServersFirstClient)
{
    const testing_support::HangGuard guard ("bare X server", 2 * testing_support::kHungTestMs);
    std::string output;
    const int status = host::own_x_server::runChildTests ("BareXServerChild.*", kBareChildFormat, GetParam(), output);
    if (status == host::own_x_server::kNoServer)
        GTEST_SKIP() << "Xvfb is not installed";

    EXPECT_EQ (status, 0) << output;
    EXPECT_NE (output.find ("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ (output.find ("SKIPPED"), std::string::npos) << output;
    EXPECT_EQ (output.find ("X Error"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P (Formats, BareXServer, ::testing::Values ("vst3", "vst2"),
                          [] (const ::testing::TestParamInfo<const char*>& p) { return std::string (p.param); });

TEST (BareXServerChild, LoadsThePlugInFirstThenShowsTheEditor)
{
    const char* format = std::getenv (kBareChildFormat);
    if (format == nullptr)
        GTEST_SKIP() << "runs only as the child of BareXServer";

    // A display number another server took at the same moment (ctest runs servers side by side)
    // refuses this client: the parent then starts a server anew.
    if (! HostWindow().isOpen())
        std::_Exit (host::own_x_server::kDisplayRefused);

    // The server is bare: no window manager has made its atoms.
    for (const char* name : { "WM_PROTOCOLS", "WM_STATE", "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE" })
        ASSERT_FALSE (HostWindow::serverHasAtom (name)) << name << " exists: the server is not bare";

    if (std::string (format) == "vst3")
    {
        RunLoop runLoop;
        Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
        ASSERT_TRUE (module.isLoaded());
        Vst3Instance instance (module);
        ASSERT_TRUE (instance.isValid());
        Vst3EditorWindow editor (instance, runLoop);
        ASSERT_TRUE (editor.open());
        EXPECT_TRUE (waitForPaint (runLoop, editor));
        editor.close();
        ASSERT_TRUE (editor.open());
        EXPECT_TRUE (waitForPaint (runLoop, editor));
        editor.close();
    }
    else
    {
        Vst2Instance instance (host::pluginPath (host::Kind::vst2).toStdString());
        ASSERT_TRUE (instance.isValid());
        for (int round = 0; round < 2; ++round)
        {
            ASSERT_TRUE (instance.openEditor());
            auto& window = instance.getWindow();
            EXPECT_TRUE (instance.idleUntil ([&] { return window.pixelAt (575, 1) == kLifetimeEditorBackground; }));
            instance.closeEditor();
        }
    }
}

// Two editors used as Carla uses them: each instance has a run loop of its own, which the host's
// engine thread serves while the editors show, and its main thread (which makes, attaches and
// releases the views) at times or not at all; the host hides and shows
// an editor's window without detaching the view, and releases the views of a removed plug-in
// without detaching them (other hosts detach first); one plug-in is removed while the other's
// editor stays open and in use. Nothing may run the framework's message-thread work on two
// threads at once, call a run loop of a removed instance, or crash.
namespace
{
    // Carla's engine thread: serves the given loops, besides the host's main thread, until stopped.
    class EngineThread
    {
    public:
        ~EngineThread() { stop(); }

        void start (std::vector<RunLoop*> served)
        {
            stop();
            loops = std::move (served);
            running = true;
            thread = std::thread ([this] {
                while (running)
                    for (auto* loop : loops)
                        loop->runOnce (1);
            });
        }

        void stop()
        {
            running = false;
            if (thread.joinable())
                thread.join();
        }

    private:
        std::vector<RunLoop*> loops;
        std::atomic<bool> running { false };
        std::thread thread;
    };

    struct CarlaUseCase
    {
        const char* name;
        int removedFirst;         // the instance removed while the other's editor stays open
        bool detachBeforeRelease; // false: views released while attached, as Carla does
        bool mainServes;          // false: only the engine thread serves the loops
    };

    // At the editor's first size: a window's height and a gap; the first band's effect-type
    // selector and the Save as button.
    constexpr int kEditorRowPixels = 450;
    const juce::Point<int> kEffectTypeSelector { 135, 128 };
    const juce::Point<int> kSaveAsButton { 843, 13 };
    // A watchdog for a click's popup window to appear: only a lost click takes so long.
    constexpr int kClickAnswerMs = 3000;

    class CarlaUseVst3 : public ::testing::TestWithParam<CarlaUseCase>
    {
    };

    const CarlaUseCase carlaUseCases[] = {
        { "CarlaFirstRemovedFirst", 0, false, true },
        { "CarlaSecondRemovedFirst", 1, false, true },
        { "DetachedFirstRemovedFirst", 0, true, true },
        { "DetachedSecondRemovedFirst", 1, true, true },
        { "EngineServesAloneFirstRemovedFirst", 0, false, false },
        { "EngineServesAloneSecondRemovedFirst", 1, false, false },
    };
}

TEST_P (CarlaUseVst3, EditorsUsedAndRemovedWhileTwoHostThreadsServeTheLoops)
{
    const auto& scenario = GetParam();
    HostWindow probe;
    if (! probe.isOpen())
        GTEST_SKIP() << "no X display";
    const testing_support::HangGuard guard (scenario.name, 2 * testing_support::kHungTestMs);
    testing_support::StandardErrorLog errors;

    // One array, so the first instance's loop lies below the second's, as the plug-in orders them.
    std::array<RunLoop, 2> loops;
    Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
    ASSERT_TRUE (module.isLoaded());
    std::unique_ptr<Vst3Instance> instances[2];
    std::unique_ptr<Vst3EditorWindow> editors[2];
    for (size_t i = 0; i < 2; ++i)
    {
        instances[i] = std::make_unique<Vst3Instance> (module);
        ASSERT_TRUE (instances[i]->isValid());
        editors[i] = std::make_unique<Vst3EditorWindow> (*instances[i], loops[i]);
        ASSERT_TRUE (editors[i]->createView()) << "view " << i << " at load";
    }
    // The main thread's share of the host's loops: every instance's loop, a few turns. The
    // plug-in puts its descriptors in one of them.
    auto serveOnMain = [&] (int turns) {
        for (int t = 0; t < turns; ++t)
        {
            for (size_t i = 0; i < 2 && scenario.mainServes; ++i)
                if (editors[i] != nullptr)
                    loops[i].runOnce (0, &editors[i]->getWindow());
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    };
    auto serveUntil = [&] (const std::function<bool()>& done) { return testing_support::waitUntil (done, [&] { serveOnMain (1); }); };
    auto paints = [&] (size_t i) {
        return serveUntil ([&] { return editors[i]->getWindow().pixelAt (575, 1) == kLifetimeEditorBackground; });
    };

    // The windows side by side, so that each editor can be clicked. Where the main thread does
    // not serve, the editors must show from the engine thread's turns alone.
    EngineThread engine;
    if (! scenario.mainServes)
        engine.start ({ &loops[0], &loops[1] });
    auto place = [&] (size_t i) { editors[i]->getWindow().move (0, (int) i * kEditorRowPixels); };
    for (size_t i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (editors[i]->open()) << "editor " << i;
        place (i);
        ASSERT_TRUE (paints (i)) << "editor " << i << " never painted";
    }

    // A click in an editor (the X server's pointer, as a user's), served by the main thread,
    // opens a chooser or a popup menu of the editor: a window of its own beside the host's, which
    // is on screen when the host then hides or removes the editor. A chooser opens once the
    // click is over (on the release), a menu on the press, while the release may still be on its
    // way: the first removal, after which the other editor is clicked, comes with the chooser.
    // The host window goes above those of tests running beside this one on the display. The
    // framework now and then drops a click on an embedded editor (one in some 25 under
    // ThreadSanitizer here): a click that opened nothing is given again, twice at most.
    const int windowsBefore = host::numTopLevelWindowsOfThisProcess();
    auto windowsUntil = [&] (const std::function<bool (int)>& holds, int deadlineMs) {
        return testing_support::waitUntil ([&] { return holds (host::numTopLevelWindowsOfThisProcess()); }, [&] { serveOnMain (1); }, deadlineMs);
    };
    auto openPopupWithClickIn = [&] (size_t i, juce::Point<int> at) {
        testing_support::ScreenPointer pointer;
        ASSERT_TRUE (pointer.isAvailable()) << "no XTEST on the display (libxtst6 and an X server with the extension, see scripts/setup.sh): no click";
        bool opened = false;
        for (int click = 0; click < 3 && ! opened; ++click)
        {
            host::raiseWindow (editors[i]->getWindow().windowId());
            pointer.moveTo (at.translated (0, (int) i * kEditorRowPixels));
            serveOnMain (5);
            pointer.press();
            serveOnMain (3);
            pointer.release();
            opened = windowsUntil ([&] (int shown) { return shown > windowsBefore; }, kClickAnswerMs);
        }
        ASSERT_TRUE (opened) << "three clicks at " << at.toString() << " in editor " << i << " opened no popup";
    };

    // The engine thread serves an editor's loop (once at least), then the main thread sets the
    // view's size: the main thread must still be the one the editor's work runs on.
    auto handlerCalls = [&] { return loops[0].numHandlerCalls() + loops[1].numHandlerCalls(); };
    for (size_t i = 0; i < 2; ++i)
    {
        const int callsBefore = handlerCalls();
        engine.start ({ &loops[0], &loops[1] });
        ASSERT_TRUE (testing_support::waitUntil ([&] { return handlerCalls() > callsBefore; },
                                                 [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); }));
        engine.stop();
        editors[i]->hostResize();
        serveOnMain (2);
    }

    // Both editors used, hidden and shown again (Carla's Escape and reopen), some closed and
    // opened again, while both threads serve the loops.
    engine.start ({ &loops[0], &loops[1] });
    auto useEditor = [&] (size_t i, int round) {
        ASSERT_TRUE (instances[i]->setParameter ("LowBand Out", (round % 2) == 0 ? 0.9 : 0.6));
        auto& window = editors[i]->getWindow();
        window.setMapped (false);
        serveOnMain (3);
        if (round % 4 == 3 && scenario.detachBeforeRelease)
        {
            editors[i]->detach();
            serveOnMain (2);
            ASSERT_TRUE (editors[i]->attach()) << "editor " << i << " attached again";
            place (i);
        }
        else
        {
            editors[i]->getWindow().setMapped (true);
        }
        editors[i]->hostResize();
        ASSERT_TRUE (paints (i)) << "editor " << i << " never painted again in round " << round;
    };
    for (int round = 0; round < 12; ++round)
    {
        useEditor ((size_t) (round % 2), round);
        if (HasFatalFailure())
            return;
    }

    // Removing a plug-in stops the engine thread, which starts again for the plug-ins left; the
    // removed instance's view goes, then the instance, then its loop.
    auto remove = [&] (size_t i) {
        engine.stop();
        const size_t kept = 1 - i;
        if (editors[kept] != nullptr)
            engine.start ({ &loops[kept] });
        if (scenario.detachBeforeRelease)
            editors[i]->detach();
        editors[i]->releaseView();
        instances[i]->remove (RemovalOrder::controllerFirst);
        editors[i].reset();
        instances[i].reset();
        loops[i].retire();
    };

    const auto first = (size_t) scenario.removedFirst;
    const auto kept = 1 - first;
    openPopupWithClickIn (first, kSaveAsButton);
    if (HasFatalFailure())
        return;
    remove (first);
    EXPECT_TRUE (windowsUntil ([&] (int shown) { return shown == windowsBefore; }, testing_support::kHungTestMs / 3))
        << "the chooser of the removed editor stayed on screen";

    // The editor left open is still served: it repaints after the host changes a parameter, and
    // it is used as before.
    auto& keptWindow = editors[kept]->getWindow();
    ASSERT_TRUE (paints (kept));
    const auto before = captureOf (keptWindow);
    ASSERT_TRUE (instances[kept]->setParameter ("LowBand Out", 0.95));
    EXPECT_TRUE (serveUntil ([&] { return captureOf (keptWindow) != before; }))
        << "the editor left open never repainted after the other plug-in went";
    for (int round = 0; round < 4; ++round)
    {
        useEditor (kept, round);
        if (HasFatalFailure())
            return;
    }

    // Then, with a menu open, its window is hidden and everything is removed.
    openPopupWithClickIn (kept, kEffectTypeSelector);
    if (HasFatalFailure())
        return;
    editors[kept]->getWindow().setMapped (false);
    serveOnMain (2);
    remove (kept);
    engine.stop();
    EXPECT_EQ (host::numTopLevelWindowsOfThisProcess(), windowsBefore) << "the menu stayed on screen after the plug-ins went";

    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ (loops[i].numCallsAfterRetire(), 0) << "the plug-in called the loop of removed instance " << i;
    const auto log = errors.finish();
    EXPECT_EQ (testing_support::countAssertions (log), 0) << "the framework's assertions fired (message-thread work off the message thread):\n"
                                                          << log.substr (0, 2000);

    RunLoop runLoop;
    expectANewInstanceShowsItsEditor (module, runLoop);
}

INSTANTIATE_TEST_SUITE_P (Hosts, CarlaUseVst3, ::testing::ValuesIn (carlaUseCases),
                          [] (const ::testing::TestParamInfo<CarlaUseCase>& p) { return std::string (p.param.name); });
