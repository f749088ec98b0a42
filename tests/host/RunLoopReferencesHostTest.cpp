#include "NativeVst3Host.h"
#include "PluginHost.h"
#include "ProcessWatch.h"
#include "TestHelpers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

// A VST3 host whose run loop follows the reference rules: it holds a counted reference to each
// handler the plug-in registers until the plug-in unregisters it, and one more for each call it
// makes in a turn, calling outside its own lock. Whatever the plug-in handed it must live until
// its last release, and a call begun before the plug-in unregistered the handler must do no
// harm (run under AddressSanitizer too).
namespace run_loop_references
{
    using namespace Steinberg;
    using namespace host::native;
    using host::HostWindow;

    // The editor's background at (575, 1), where no child panel lies.
    constexpr std::uint32_t kEditorBackground = 0x262624;

    class CountingRunLoop final : public Linux::IRunLoop
    {
    public:
        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
        {
            if (handler == nullptr)
                return kInvalidArgument;
            take (handler);
            const std::lock_guard<std::mutex> guard (lock);
            handlers.push_back ({ handler, fd });
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
        {
            std::vector<Linux::IEventHandler*> gone;
            {
                const std::lock_guard<std::mutex> guard (lock);
                for (auto i = handlers.begin(); i != handlers.end();)
                {
                    if (i->handler == handler)
                    {
                        gone.push_back (i->handler);
                        i = handlers.erase (i);
                    }
                    else
                        ++i;
                }
            }
            for (auto* h : gone)
                giveBack (h);
            return kResultTrue;
        }

        tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval) override
        {
            if (handler == nullptr)
                return kInvalidArgument;
            take (handler);
            const std::lock_guard<std::mutex> guard (lock);
            timers.push_back (handler);
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
        {
            std::vector<Linux::ITimerHandler*> gone;
            {
                const std::lock_guard<std::mutex> guard (lock);
                for (auto i = timers.begin(); i != timers.end();)
                {
                    if (*i == handler)
                    {
                        gone.push_back (*i);
                        i = timers.erase (i);
                    }
                    else
                        ++i;
                }
            }
            for (auto* t : gone)
                giveBack (t);
            return kResultTrue;
        }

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

        // One turn: a reference to each registered handler and timer, a wait of up to waitMs for
        // a descriptor, then `underWay` (the turn has begun), the ready handlers and every timer
        // called, and the references given back.
        void turn (int waitMs, const std::function<void()>& underWay = {})
        {
            std::vector<Registration> current;
            std::vector<Linux::ITimerHandler*> currentTimers;
            {
                const std::lock_guard<std::mutex> guard (lock);
                current = handlers;
                currentTimers = timers;
            }
            for (auto& r : current)
                take (r.handler);
            for (auto* t : currentTimers)
                take (t);

            std::vector<pollfd> fds;
            for (auto& r : current)
                fds.push_back ({ r.fd, POLLIN, 0 });
            poll (fds.data(), (nfds_t) fds.size(), waitMs);

            if (underWay)
                underWay();
            for (size_t i = 0; i < current.size(); ++i)
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    current[i].handler->onFDIsSet (current[i].fd);
            for (auto* t : currentTimers)
                t->onTimer();

            for (auto& r : current)
                giveBack (r.handler);
            for (auto* t : currentTimers)
                giveBack (t);
        }

        // A reference to each registered handler, held past anything the plug-in does meanwhile;
        // callHeldAndGiveBack then calls each once (as a turn that was under way) and releases it.
        void holdEveryHandler()
        {
            const std::lock_guard<std::mutex> guard (lock);
            for (auto& r : handlers)
            {
                take (r.handler);
                held.push_back (r);
            }
        }

        void callHeldAndGiveBack()
        {
            for (auto& r : held)
            {
                r.handler->onFDIsSet (r.fd);
                giveBack (r.handler);
            }
            held.clear();
        }

        size_t numRegistered()
        {
            const std::lock_guard<std::mutex> guard (lock);
            return handlers.size() + timers.size();
        }

        // References taken and not yet given back.
        int referencesOut() const { return outstanding.load(); }

    private:
        struct Registration
        {
            Linux::IEventHandler* handler;
            int fd;
        };

        void take (FUnknown* object)
        {
            object->addRef();
            ++outstanding;
        }

        void giveBack (FUnknown* object)
        {
            --outstanding;
            object->release();
        }

        std::mutex lock;
        std::vector<Registration> handlers, held;
        std::vector<Linux::ITimerHandler*> timers;
        std::atomic<int> outstanding { 0 };
    };

    // The host's loop thread: turns until stopped; on request, the next turn stops once it has
    // begun (references taken, a descriptor ready) until the main thread lets it go on.
    class LoopThread
    {
    public:
        explicit LoopThread (CountingRunLoop& l) : loop (l)
        {
            thread = std::thread ([this] {
                while (! stopping)
                    loop.turn (2, [this] { holdIfAsked(); });
            });
        }

        ~LoopThread()
        {
            stopping = true;
            resume();
            thread.join();
        }

        // Returns once a turn is under way and waiting.
        bool pauseNextTurn()
        {
            std::unique_lock<std::mutex> guard (mutex);
            pauseAsked = true;
            return changed.wait_for (guard, std::chrono::milliseconds (testing_support::kHungTestMs), [this] { return paused; });
        }

        void resume()
        {
            const std::lock_guard<std::mutex> guard (mutex);
            pauseAsked = paused = false;
            changed.notify_all();
        }

    private:
        void holdIfAsked()
        {
            std::unique_lock<std::mutex> guard (mutex);
            if (! pauseAsked)
                return;
            paused = true;
            changed.notify_all();
            changed.wait (guard, [this] { return ! paused; });
        }

        CountingRunLoop& loop;
        std::mutex mutex;
        std::condition_variable changed;
        bool pauseAsked = false, paused = false;
        std::atomic<bool> stopping { false };
        std::thread thread;
    };

    struct ReferenceCase
    {
        const char* name;
        bool loopThread;   // false: the main thread serves, and holds its references across the release
        bool removedFirst; // false: the view is released while attached (as Carla removes a plug-in)
    };

    const ReferenceCase referenceCases[] = {
        { "HeldAcrossTheViewsRelease", false, true },
        { "HeldAcrossTheReleaseOfAnAttachedView", false, false },
        { "TurnUnderWayWhileTheViewGoes", true, true },
        { "TurnUnderWayWhileAnAttachedViewGoes", true, false },
    };

    class RunLoopReferencesVst3 : public ::testing::TestWithParam<ReferenceCase>
    {
    };

    TEST_P (RunLoopReferencesVst3, HandlersLiveUntilTheHostsLastRelease)
    {
        const auto& scenario = GetParam();
        if (! HostWindow().isOpen())
            GTEST_SKIP() << "no X display";
        const testing_support::HangGuard guard (scenario.name, 2 * testing_support::kHungTestMs);

        CountingRunLoop loop;
        {
            Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
            ASSERT_TRUE (module.isLoaded());
            Vst3Instance instance (module);
            ASSERT_TRUE (instance.isValid());

            std::unique_ptr<LoopThread> loopThread;
            if (scenario.loopThread)
                loopThread = std::make_unique<LoopThread> (loop);

            // Views come and go: each must show, whatever the last one left behind.
            for (int round = 0; round < 3; ++round)
            {
                Vst3EditorWindow editor (instance, loop);
                ASSERT_TRUE (editor.open()) << "round " << round;
                auto& window = editor.getWindow();
                ASSERT_TRUE (testing_support::waitUntil ([&] { return window.pixelAt (575, 1) == kEditorBackground; },
                                                         [&] {
                                                             if (! scenario.loopThread)
                                                                 loop.turn (1);
                                                             else
                                                                 std::this_thread::sleep_for (std::chrono::milliseconds (1));
                                                             window.handleEvents();
                                                         }))
                    << "round " << round << ": the editor never painted";
                ASSERT_GT (loop.numRegistered(), 0u);

                if (scenario.loopThread)
                    ASSERT_TRUE (loopThread->pauseNextTurn());
                else
                    loop.holdEveryHandler();

                if (scenario.removedFirst)
                    editor.detach();
                editor.releaseView();

                if (scenario.loopThread)
                    loopThread->resume();
                else
                    loop.callHeldAndGiveBack();
            }
            loopThread.reset();
        }

        EXPECT_EQ (loop.numRegistered(), 0u) << "a handler is still registered after the plug-in went";
        EXPECT_EQ (loop.referencesOut(), 0);
    }

    INSTANTIATE_TEST_SUITE_P (Hosts, RunLoopReferencesVst3, ::testing::ValuesIn (referenceCases),
                              [] (const ::testing::TestParamInfo<ReferenceCase>& p) { return std::string (p.param.name); });
} // namespace run_loop_references
