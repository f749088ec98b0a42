#include "NativeVst3Host.h"
#include "PluginHost.h"
#include "ProcessWatch.h"
#include "StandardErrorLog.h"
#include "TestHelpers.h"
#include "ThreadWatch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <vector>

// The turns of a VST3 host's run loop when the host serves it from a thread of its own: a turn
// takes the messages that were waiting when it began and leaves those posted while it runs for
// the next turn, so turns end however fast another host thread posts; a host's view call waits
// for the turn under way at most, not for the loop's later turns; host calls that wait for the
// editor's work have it in the order they came, so a state set waits for the view call under way,
// not for those another thread makes after it; and a turn that waits for the editor's work gives
// way to a change of the plug-in's registrations with the loop (the host may free the entry the
// turn came from). How the threads take turns is watched through the C library's lock, try-lock,
// yield, sleep, timed wait and read (ThreadWatch.h), so that each case is decided by the order of
// events and by counts, not by how long anything took.
namespace run_loop_turns
{
    using namespace Steinberg;
    using namespace host::native;
    using host::HostWindow;

    // The editor's background at (575, 1), where no child panel lies.
    constexpr std::uint32_t kEditorBackground = 0x262624;

    // A host's run loop served by whichever thread calls turn(): each ready descriptor's handler
    // once a turn, called outside the loop's lock, as a host that serves its loop from an engine
    // thread does.
    class TurnLoop final : public Linux::IRunLoop
    {
    public:
        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
        {
            if (handler == nullptr)
                return kInvalidArgument;
            const std::lock_guard<std::mutex> guard (lock);
            handlers.push_back ({ handler, fd });
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const Registration& r) { return r.handler == handler; }),
                                handlers.end());
            }
            ++unregistrations;
            return kResultTrue;
        }

        // The plug-in's event loop on Linux registers descriptors only.
        tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override { return kNotImplemented; }
        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override { return kNotImplemented; }

        tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
        {
            if (FUnknownPrivate::iidEqual (queried, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
            {
                *obj = this;
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        uint32 PLUGIN_API addRef() override { return 1000; }
        uint32 PLUGIN_API release() override { return 1000; }

        // Waits up to waitMs for a registered descriptor, then calls the handler of each ready
        // one; onCall runs on this thread just before each call.
        void turn (int waitMs, const std::function<void()>& onCall = {})
        {
            const auto current = registered();
            std::vector<pollfd> fds;
            for (const auto& r : current)
                fds.push_back ({ r.fd, POLLIN, 0 });
            if (fds.empty() || poll (fds.data(), (nfds_t) fds.size(), waitMs) <= 0)
                return;
            for (size_t i = 0; i < current.size(); ++i)
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    call (current[i], onCall);
        }

        // Calls the first registered handler once, as a turn that found its descriptor ready.
        bool callFirst()
        {
            const auto current = registered();
            if (current.empty())
                return false;
            call (current.front(), {});
            return true;
        }

        // Calls the handler registered with descriptor once.
        void callFor (int descriptor)
        {
            for (const auto& r : registered())
                if (r.fd == descriptor)
                {
                    call (r, {});
                    return;
                }
        }

        // The plug-in's message queue among the registered descriptors: the one socket of an
        // unnamed pair (the other is the X server's connection); -1 if there is none.
        int messageQueueDescriptor()
        {
            for (const auto& r : registered())
            {
                sockaddr_un peer {};
                auto size = (socklen_t) sizeof (peer);
                if (getpeername (r.fd, reinterpret_cast<sockaddr*> (&peer), &size) == 0 && peer.sun_family == AF_UNIX
                    && size <= (socklen_t) sizeof (sa_family_t))
                    return r.fd;
            }
            return -1;
        }

        // Handler calls that have returned, and whether one is under way.
        std::atomic<long> callsDone { 0 };
        std::atomic<bool> inCall { false };
        std::atomic<int> unregistrations { 0 };

    private:
        struct Registration
        {
            Linux::IEventHandler* handler;
            int fd;
        };

        std::vector<Registration> registered()
        {
            const std::lock_guard<std::mutex> guard (lock);
            return handlers;
        }

        void call (const Registration& r, const std::function<void()>& onCall)
        {
            if (onCall)
                onCall();
            inCall = true;
            r.handler->onFDIsSet (r.fd);
            inCall = false;
            ++callsDone;
        }

        std::mutex lock;
        std::vector<Registration> handlers;
    };

    // Runs a function when it goes: a failed assertion that returns early stops the threads too.
    struct AtScopeEnd
    {
        std::function<void()> run;
        ~AtScopeEnd() { run(); }
    };

    // Opens the editor on loop and serves the loop from this thread until it has painted.
    bool openAndPaint (Vst3EditorWindow& editor, TurnLoop& loop)
    {
        if (! editor.open())
            return false;
        auto& window = editor.getWindow();
        return testing_support::waitUntil ([&] { return window.pixelAt (575, 1) == kEditorBackground; },
                                           [&] {
                                               loop.turn (1);
                                               window.handleEvents();
                                           });
    }

    //==============================================================================
    // Every parameter, as a host's automation of all of them: nearly each has a control in the
    // editor that follows it, so nearly every set posts a message to the plug-in's queue.
    std::vector<Vst::ParamID> everyParameter (Vst::IEditController& controller)
    {
        std::vector<Vst::ParamID> ids;
        for (int32 i = 0; i < controller.getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (controller.getParameterInfo (i, info) == kResultOk && (info.flags & Vst::ParameterInfo::kIsReadOnly) == 0)
                ids.push_back (info.id);
        }
        return ids;
    }

    // Turns that must end while the parameter thread sets without pause, and view calls the main
    // thread makes meanwhile.
    constexpr long kTurnsToEnd = 100;
    constexpr int kViewCalls = 20;

    // The watchdog of a turn: one still under way after this many parameter sets (some seconds
    // of them) would never end. Before the mend the first turn went on for as long as the sets
    // came; after it, a turn handles the messages waiting when it began, however heavy (a whole
    // editor's paint, the panels of a new effect type), and the sets made meanwhile wait.
    constexpr long kSetsAfterWhichATurnHangs = 20000000;

    // The loop thread's try-locks: the first one of a turn is the editor's work, which every turn
    // takes before it dispatches; a turn's take (its first try that has the work) is counted
    // while the main thread waits for the work in a view call.
    class WorkTakes final : public host::threadwatch::Observer
    {
    public:
        std::atomic<const void*> workLock { nullptr };
        std::atomic<bool> callWaits { false };
        std::atomic<int> takesWhileCallWaits { 0 };

        // On the loop thread, just before each handler call.
        void turnBegins()
        {
            firstTryOfTurn = true;
            tookThisTurn = false;
        }

        void triedLock (const void* mutex, bool taken) override
        {
            if (std::exchange (firstTryOfTurn, false) && workLock.load() == nullptr)
                workLock = mutex;
            if (taken && mutex == workLock.load() && ! std::exchange (tookThisTurn, true) && callWaits)
                ++takesWhileCallWaits;
        }

    private:
        bool firstTryOfTurn = false, tookThisTurn = false; // the loop thread's own
    };

    // The main thread in a view call: it waits for the editor's work from the start of its lock
    // of it until it has it. The plug-in counts the call as waiting from just before that lock
    // until just after it, so a turn that takes the work in between took it from a call the
    // plug-in knew to be waiting (however long the main thread was kept from running before or
    // after).
    class CallWaits final : public host::threadwatch::Observer
    {
    public:
        explicit CallWaits (WorkTakes& t) : takes (t) {}

        void locks (const void* mutex) override
        {
            if (mutex == takes.workLock.load())
                takes.callWaits = true;
        }

        void locked (const void* mutex) override
        {
            if (mutex == takes.workLock.load())
                takes.callWaits = false;
        }

    private:
        WorkTakes& takes;
    };

    // The cases need an X display for the editor, and the thread watch, which a sanitizer's
    // runtime rules out.
    class RunLoopTurnsVst3 : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! HostWindow().isOpen())
                GTEST_SKIP() << "no X display";
            if (! host::threadwatch::canWatch())
                GTEST_SKIP() << "the thread watch replaces C library functions, which a sanitizer's runtime owns";
        }
    };

    TEST_F (RunLoopTurnsVst3, ViewCallsWaitForTheTurnUnderWayAtMostWhileParametersAreSetWithoutPause)
    {
        const testing_support::HangGuard hangGuard ("loop turns under a parameter flood", 4 * testing_support::kHungTestMs);
        testing_support::StandardErrorLog errors;

        TurnLoop loop;
        Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
        ASSERT_TRUE (module.isLoaded());
        Vst3Instance instance (module);
        ASSERT_TRUE (instance.isValid());
        auto& controller = *instance.getController();
        const auto ids = everyParameter (controller);
        ASSERT_FALSE (ids.empty());
        Vst3EditorWindow editor (instance, loop);
        ASSERT_TRUE (openAndPaint (editor, loop));

        // The host's loop thread from here on.
        WorkTakes takes;
        std::atomic<bool> stopLoop { false }, flooding { false };
        std::atomic<long> setsThisTurn { 0 }, turnsInFlood { 0 };
        std::thread loopThread, parameters;
        const auto stopThreads = [&] {
            flooding = false;
            if (parameters.joinable())
                parameters.join();
            stopLoop = true;
            if (loopThread.joinable())
                loopThread.join();
        };
        const AtScopeEnd stopsAtTheEnd { stopThreads };
        loopThread = std::thread ([&] {
            const host::threadwatch::Scope watched (takes);
            while (! stopLoop)
            {
                const long before = loop.callsDone;
                const bool inFlood = flooding;
                loop.turn (2, [&] {
                    takes.turnBegins();
                    setsThisTurn = 0;
                });
                if (inFlood && flooding)
                    turnsInFlood += loop.callsDone - before;
            }
        });
        ASSERT_TRUE (testing_support::waitUntil ([&] { return takes.workLock.load() != nullptr; },
                                                 [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); }))
            << "no turn of the loop tried the editor's work";

        // The parameter thread: sets without pause until the main thread has seen enough turns.
        std::atomic<bool> overlongTurn { false };
        std::atomic<long> sets { 0 };
        flooding = true;
        parameters = std::thread ([&] {
            for (long n = 0; flooding; ++n)
            {
                const auto i = (size_t) n % ids.size();
                controller.setParamNormalized (ids[i], (double) ((n / (long) ids.size()) % 101) / 100.0);
                ++sets;
                if (++setsThisTurn > kSetsAfterWhichATurnHangs && loop.inCall)
                {
                    overlongTurn = true;
                    return;
                }
            }
        });

        // Meanwhile the main thread asks the view its size, each time after a turn or two.
        CallWaits callWaits (takes);
        std::vector<int> takesPerCall;
        for (int call = 0; call < kViewCalls && ! overlongTurn; ++call)
        {
            const long after = loop.callsDone + 2;
            testing_support::waitUntil ([&] { return loop.callsDone >= after || overlongTurn; },
                                        [] { std::this_thread::sleep_for (std::chrono::microseconds (200)); });
            takes.takesWhileCallWaits = 0;
            {
                const host::threadwatch::Scope watched (callWaits);
                (void) editor.viewSize();
            }
            takesPerCall.push_back (takes.takesWhileCallWaits);
        }
        testing_support::waitUntil ([&] { return turnsInFlood >= kTurnsToEnd || overlongTurn; },
                                    [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); });
        stopThreads();
        editor.close();

        EXPECT_FALSE (overlongTurn) << "a turn of the loop went on while the parameter thread made " << kSetsAfterWhichATurnHangs
                                    << " sets: it went on handling messages posted after it began";
        EXPECT_GE (turnsInFlood.load(), kTurnsToEnd) << sets.load() << " parameter sets";
        // At most the turn under way as the call began to wait, and one that may begin just as
        // the wait ends.
        for (size_t call = 0; call < takesPerCall.size(); ++call)
            EXPECT_LE (takesPerCall[call], 2) << "view call " << call << ": the loop took the editor's work again and again while the call waited for it";
        EXPECT_EQ (testing_support::countAssertions (errors.finish()), 0);
    }

    //==============================================================================
    // A state set that comes while another host thread asks the view its size back to back: the
    // view thread is held in one of its calls, just after it has taken the editor's work, until the
    // set has come into the plug-in and waits (its first lock of any mutex inside the call: the
    // plug-in's wait for its turn, or for the work itself). The view calls that take the work from
    // then on until the set has it are counted: each came after the set, and overtook it.
    class CallsInTurn
    {
    public:
        explicit CallsInTurn (const void* work) : workLock (work) {}

        // Holds the view thread's next take of the work until the set waits; false if none came.
        bool holdNextViewCall()
        {
            std::unique_lock<std::mutex> guard (mutex);
            holdNext = true;
            viewCallHeld = setWaits = setHasTheWork = false;
            viewCallsAfterTheSet = 0;
            return changed.wait_for (guard, std::chrono::milliseconds (testing_support::kHungTestMs), [this] { return viewCallHeld; });
        }

        int viewCallsThatOvertookTheSet()
        {
            const std::lock_guard<std::mutex> guard (mutex);
            return viewCallsAfterTheSet;
        }

        bool setHadTheWork()
        {
            const std::lock_guard<std::mutex> guard (mutex);
            return setHasTheWork;
        }

        // The view thread's watchdog, before each call: a set still waiting after this many view
        // calls would wait for as long as they come, so the view thread pauses until the set has
        // the work.
        void pauseWhileTheSetWaitsForEver()
        {
            std::unique_lock<std::mutex> guard (mutex);
            changed.wait (guard, [this] { return stopping || ! setWaits || viewCallsAfterTheSet < kViewCallsAfterWhichTheSetWaitsForEver; });
        }

        // Lets the view thread go wherever it is held, for good.
        void stop()
        {
            const std::lock_guard<std::mutex> guard (mutex);
            stopping = true;
            changed.notify_all();
        }

        class ViewThread final : public host::threadwatch::Observer
        {
        public:
            explicit ViewThread (CallsInTurn& o) : owner (o) {}

            void locked (const void* m) override
            {
                if (m != owner.workLock)
                    return;
                std::unique_lock<std::mutex> guard (owner.mutex);
                if (std::exchange (owner.holdNext, false))
                {
                    owner.viewCallHeld = true;
                    owner.changed.notify_all();
                    owner.changed.wait (guard, [this] { return owner.setWaits || owner.stopping; });
                }
                else if (owner.setWaits)
                    ++owner.viewCallsAfterTheSet;
            }

        private:
            CallsInTurn& owner;
        };

        class SetThread final : public host::threadwatch::Observer
        {
        public:
            explicit SetThread (CallsInTurn& o) : owner (o) {}

            void locks (const void*) override
            {
                const std::lock_guard<std::mutex> guard (owner.mutex);
                if (! owner.setWaits && ! owner.setHasTheWork)
                {
                    owner.setWaits = true;
                    owner.changed.notify_all();
                }
            }

            void locked (const void* m) override
            {
                if (m != owner.workLock)
                    return;
                const std::lock_guard<std::mutex> guard (owner.mutex);
                owner.setWaits = false;
                owner.setHasTheWork = true;
                owner.changed.notify_all();
            }

        private:
            CallsInTurn& owner;
        };

    private:
        static constexpr int kViewCallsAfterWhichTheSetWaitsForEver = 10000;

        const void* const workLock;
        std::mutex mutex;
        std::condition_variable changed;
        bool holdNext = false, viewCallHeld = false, setWaits = false, setHasTheWork = false, stopping = false;
        int viewCallsAfterTheSet = 0;
    };

    TEST_F (RunLoopTurnsVst3, AStateSetWaitingWhileAnotherThreadMakesViewCallsBackToBackHasTheWorkAfterOneOfThemAtMost)
    {
        const testing_support::HangGuard hangGuard ("a state set beside back-to-back view calls", 2 * testing_support::kHungTestMs);
        testing_support::StandardErrorLog errors;

        TurnLoop loop;
        Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
        ASSERT_TRUE (module.isLoaded());
        Vst3Instance instance (module);
        ASSERT_TRUE (instance.isValid());
        const auto saved = instance.getState();
        ASSERT_FALSE (saved.empty());
        Vst3EditorWindow editor (instance, loop);
        ASSERT_TRUE (openAndPaint (editor, loop));

        // The editor's work: the first try-lock of a loop call, made from this thread once.
        WorkTakes takes;
        {
            const host::threadwatch::Scope watched (takes);
            takes.turnBegins();
            ASSERT_TRUE (loop.callFirst());
        }
        ASSERT_NE (takes.workLock.load(), nullptr) << "the loop call tried no lock";

        CallsInTurn calls (takes.workLock);
        std::atomic<bool> stopViewCalls { false };
        std::thread viewThread ([&] {
            CallsInTurn::ViewThread observer (calls);
            const host::threadwatch::Scope watched (observer);
            while (! stopViewCalls)
            {
                calls.pauseWhileTheSetWaitsForEver();
                (void) editor.viewSize();
            }
        });
        const auto stopThread = [&] {
            stopViewCalls = true;
            calls.stop();
            if (viewThread.joinable())
                viewThread.join();
        };
        const AtScopeEnd stopsAtTheEnd { stopThread };

        // This thread sets the state a few times, each while a view call is under way.
        constexpr int kStateSets = 5;
        std::vector<int> overtakes;
        for (int set = 0; set < kStateSets; ++set)
        {
            ASSERT_TRUE (calls.holdNextViewCall()) << "the view thread took the editor's work no more";
            MemoryStream stream;
            stream.bytes = saved;
            CallsInTurn::SetThread observer (calls);
            {
                const host::threadwatch::Scope watched (observer);
                EXPECT_TRUE (instance.setState (stream));
            }
            ASSERT_TRUE (calls.setHadTheWork()) << "the state set never locked the editor's work";
            overtakes.push_back (calls.viewCallsThatOvertookTheSet());
        }
        stopThread();
        editor.close();

        // The set waits for one view call: the one under way when it came (held above).
        for (size_t set = 0; set < overtakes.size(); ++set)
            EXPECT_EQ (overtakes[set], 0) << "state set " << set << ": view calls that came after it had the editor's work before it";
        EXPECT_EQ (testing_support::countAssertions (errors.finish()), 0);
    }

    //==============================================================================
    // The loop thread's side: its first try-lock that fails (the editor's work, which the main
    // thread holds) keeps it there until let go; its sleeps and timed waits after the plug-in
    // unregistered the handler it was called through are counted.
    class HeldTurn final : public host::threadwatch::Observer
    {
    public:
        explicit HeldTurn (TurnLoop& l) : loop (l) {}

        void triedLock (const void*, bool taken) override
        {
            std::unique_lock<std::mutex> guard (mutex);
            if (taken || ! holdNextFailure)
                return;
            holdNextFailure = false;
            held = true;
            changed.notify_all();
            changed.wait (guard, [this] { return lettingGo; });
        }

        void sleeps() override { countIfUnregistered(); }
        void waitsUntil() override { countIfUnregistered(); }

        void holdAtNextFailedTry()
        {
            const std::lock_guard<std::mutex> guard (mutex);
            holdNextFailure = true;
            unregistrationsBefore = loop.unregistrations.load();
        }

        bool waitUntilHeld()
        {
            std::unique_lock<std::mutex> guard (mutex);
            return changed.wait_for (guard, std::chrono::milliseconds (testing_support::kHungTestMs), [this] { return held; });
        }

        void letGo()
        {
            const std::lock_guard<std::mutex> guard (mutex);
            lettingGo = true;
            changed.notify_all();
        }

        bool isHeld()
        {
            const std::lock_guard<std::mutex> guard (mutex);
            return held && ! lettingGo;
        }

        std::atomic<int> waitsAfterUnregistered { 0 };

    private:
        void countIfUnregistered()
        {
            if (loop.inCall && loop.unregistrations > unregistrationsBefore)
                ++waitsAfterUnregistered;
        }

        TurnLoop& loop;
        std::mutex mutex;
        std::condition_variable changed;
        bool holdNextFailure = false, held = false, lettingGo = false;
        std::atomic<int> unregistrationsBefore { 0 };
    };

    // The main thread while it removes the view: a yield is its wait for the loop's calls that
    // wait for the work; the held call is let go then (it must give up, and be waited for).
    class ChangeWaits final : public host::threadwatch::Observer
    {
    public:
        explicit ChangeWaits (HeldTurn& t) : turn (t) {}
        void yielded() override
        {
            if (turn.isHeld())
                turn.letGo();
        }

    private:
        HeldTurn& turn;
    };

    TEST_F (RunLoopTurnsVst3, ALoopCallWaitingForTheWorkGivesUpBeforeItsHandlerIsUnregistered)
    {
        const testing_support::HangGuard hangGuard ("a loop call waiting while the handler goes", 2 * testing_support::kHungTestMs);

        TurnLoop loop;
        Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
        ASSERT_TRUE (module.isLoaded());
        Vst3Instance instance (module);
        ASSERT_TRUE (instance.isValid());
        const auto saved = instance.getState();
        ASSERT_FALSE (saved.empty());
        Vst3EditorWindow editor (instance, loop);
        ASSERT_TRUE (openAndPaint (editor, loop));

        HeldTurn held (loop);
        std::mutex callMutex;
        std::condition_variable callChanged;
        bool callAsked = false, callDone = false, stopping = false;
        std::thread loopThread ([&] {
            const host::threadwatch::Scope watched (held);
            std::unique_lock<std::mutex> guard (callMutex);
            while (! stopping)
            {
                callChanged.wait (guard, [&] { return callAsked || stopping; });
                if (! callAsked)
                    continue;
                callAsked = false;
                guard.unlock();
                held.holdAtNextFailedTry();
                loop.callFirst();
                guard.lock();
                callDone = true;
                callChanged.notify_all();
            }
        });

        // The main thread loads a state; inside it (the editor's work held), a turn of the loop
        // calls the handler and waits for the work, and the host removes the view, which takes
        // the handler's registrations with the loop away.
        bool wasHeld = false, callReturned = false;
        ChangeWaits changeWaits (held);
        MemoryStream stream;
        stream.bytes = saved;
        stream.beforeFirstRead = [&] {
            {
                const std::lock_guard<std::mutex> guard (callMutex);
                callAsked = true;
                callChanged.notify_all();
            }
            wasHeld = held.waitUntilHeld();
            {
                const host::threadwatch::Scope watched (changeWaits);
                editor.detach();
            }
            held.letGo();
            std::unique_lock<std::mutex> guard (callMutex);
            callReturned = callChanged.wait_for (guard, std::chrono::milliseconds (testing_support::kHungTestMs), [&] { return callDone; });
        };
        EXPECT_TRUE (instance.setState (stream));

        {
            const std::lock_guard<std::mutex> guard (callMutex);
            stopping = true;
            callChanged.notify_all();
        }
        loopThread.join();
        editor.close();

        ASSERT_TRUE (wasHeld) << "the loop's call never found the editor's work taken";
        EXPECT_TRUE (callReturned);
        EXPECT_GT (loop.unregistrations.load(), 0) << "removing the view left the handler registered";
        EXPECT_EQ (held.waitsAfterUnregistered.load(), 0) << "the loop's call waited for the work after the plug-in had unregistered the handler it came through";
    }
    //==============================================================================
    // The loop thread inside a turn of the message queue: its first read of the queue's socket
    // (the byte of the first message it takes) keeps it there until let go.
    class HeldAtFirstMessage final : public host::threadwatch::Observer
    {
    public:
        explicit HeldAtFirstMessage (int queueDescriptor) : queue (queueDescriptor) {}

        void reads (int descriptor) override
        {
            std::unique_lock<std::mutex> guard (mutex);
            if (descriptor != queue || held)
                return;
            held = true;
            changed.notify_all();
            changed.wait (guard, [this] { return lettingGo; });
        }

        bool waitUntilHeld()
        {
            std::unique_lock<std::mutex> guard (mutex);
            return changed.wait_for (guard, std::chrono::milliseconds (testing_support::kHungTestMs), [this] { return held; });
        }

        void letGo()
        {
            const std::lock_guard<std::mutex> guard (mutex);
            lettingGo = true;
            changed.notify_all();
        }

    private:
        const int queue;
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false, lettingGo = false;
    };

    // Bytes waiting in a socket: one for each message waiting in the plug-in's queue, while
    // fewer than 128 wait (the queue writes none past that).
    int bytesWaiting (int descriptor)
    {
        int n = 0;
        return ioctl (descriptor, FIONREAD, &n) == 0 ? n : -1;
    }

    // Controls the editor shows, set once each from the main thread while a turn is held.
    const char* const kControlsSetDuringTheTurn[] = { "LowBand In", "LowBand Width", "LowBand Pan", "LowBand Out", "MidBand In", "MidBand Width",
                                                      "MidBand Pan", "MidBand Out", "HighBand In", "HighBand Width", "HighBand Pan", "HighBand Out",
                                                      "Master In", "Master Pan", "Master Out", "Xover Low/Mid", "Xover Mid/High" };

    TEST_F (RunLoopTurnsVst3, ATurnLeavesTheMessagesPostedWhileItRunsForTheNextTurn)
    {
        const testing_support::HangGuard hangGuard ("a turn held at its first message", 2 * testing_support::kHungTestMs);

        TurnLoop loop;
        Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
        ASSERT_TRUE (module.isLoaded());
        Vst3Instance instance (module);
        ASSERT_TRUE (instance.isValid());
        auto& controller = *instance.getController();
        std::vector<Vst::ParamID> ids;
        for (auto* title : kControlsSetDuringTheTurn)
        {
            ids.push_back (instance.parameterId (title));
            ASSERT_NE (ids.back(), Vst::kNoParamId) << title;
        }
        Vst3EditorWindow editor (instance, loop);
        ASSERT_TRUE (openAndPaint (editor, loop));
        const int queue = loop.messageQueueDescriptor();
        ASSERT_GE (queue, 0) << "the plug-in registered no message queue with the loop";

        // The messages are counted by the socket's bytes, which match them only from a moment
        // the queue was empty on: past 128 waiting, later messages get no byte, and the reads of
        // a later turn then take the bytes of messages it leaves. Served until the socket is
        // empty, which it is only when the queue is (a turn that leaves messages writes a byte
        // for them).
        ASSERT_TRUE (testing_support::waitUntil ([&] { return bytesWaiting (queue) == 0; }, [&] { loop.callFor (queue); }))
            << "the plug-in's queue never emptied";

        // A turn of the loop thread, once the queue has a message to take.
        HeldAtFirstMessage held (queue);
        const long callsBefore = loop.callsDone;
        ASSERT_TRUE (testing_support::waitUntil ([&] { return bytesWaiting (queue) > 0; },
                                                 [&] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); }));
        std::thread loopThread ([&] {
            const host::threadwatch::Scope watched (held);
            loop.callFor (queue);
        });
        const AtScopeEnd joinsAtTheEnd { [&] {
            held.letGo();
            loopThread.join();
        } };
        ASSERT_TRUE (held.waitUntilHeld()) << "the turn took no message";

        // Meanwhile the host sets parameters from this thread: each posts the update of its
        // control in the editor.
        const int before = bytesWaiting (queue);
        for (const auto id : ids)
            controller.setParamNormalized (id, 0.25);
        const int postedDuringTheTurn = bytesWaiting (queue) - before;
        held.letGo();
        ASSERT_TRUE (testing_support::waitUntil ([&] { return loop.callsDone > callsBefore; },
                                                 [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); }));
        const int left = bytesWaiting (queue);

        ASSERT_GT (postedDuringTheTurn, 0) << "the parameter sets posted nothing";
        ASSERT_LT (before + postedDuringTheTurn, 128) << "too many messages waiting to count them by the socket's bytes";
        EXPECT_GE (left, postedDuringTheTurn) << "the turn took messages posted after it began";
    }
} // namespace run_loop_turns
