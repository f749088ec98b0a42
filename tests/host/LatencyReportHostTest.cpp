#include "NativeVst3Host.h"
#include "TestHelpers.h"
#include "Vst3ParameterChanges.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A host that re-aligns its tracks only while the transport stands still must hear of a new
// latency before play can start: the plug-in takes the engine's change with the block after it
// and tells the host at the next turn of its message thread, with no further block and no timer
// to wait for. A VST3 host without the framework, the editor open (the host's loop serves the
// plug-in's messages, turn by turn) or closed (the plug-in's own message thread serves them).
namespace
{
    using namespace Steinberg;
    using namespace host::native;

    // The host's side of the edit controller: counts the restarts that tell of a new latency.
    class LatencyListener final : public Vst::IComponentHandler
    {
    public:
        std::atomic<int> latencyRestarts { 0 };

        tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
        tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
        tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
        tresult PLUGIN_API restartComponent (int32 flags) override
        {
            if ((flags & Vst::kLatencyChanged) != 0)
                ++latencyRestarts;
            return kResultOk;
        }

        tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
        {
            if (FUnknownPrivate::iidEqual (queried, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
            {
                *obj = this;
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        uint32 PLUGIN_API addRef() override { return 1000; }
        uint32 PLUGIN_API release() override { return 1000; }
    };

    constexpr int kBlockSize = 256;
    constexpr int kWatchdogMs = 60000; // only turns a hang into a failure

    // One block on a thread of its own, as a host's audio thread processes it, with the host's
    // parameter changes if given.
    bool processOneBlock (Vst3Instance& instance, Vst::IParameterChanges* changes = nullptr)
    {
        bool ok = false;
        std::thread audio ([&] {
            std::vector<float> left (kBlockSize, 0.1f), right (kBlockSize, -0.1f);
            ok = instance.process (left.data(), right.data(), kBlockSize, changes);
        });
        audio.join();
        return ok;
    }

    // One instance with the host's listener, stopped (a host re-aligns only then: the controller
    // passes a change straight on), after a few blocks and whatever they asked of the message
    // thread; the editor open (its loop served by this thread) or closed.
    struct Session
    {
        RunLoop loop;
        Vst3Module module { MBFX_VST3_PATH };
        std::unique_ptr<Vst3Instance> instance;
        LatencyListener listener;
        std::unique_ptr<Vst3EditorWindow> editor;

        void begin (bool editorOpen)
        {
            ASSERT_TRUE (module.isLoaded());
            instance = std::make_unique<Vst3Instance> (module);
            ASSERT_TRUE (instance->isValid());
            instance->getController()->setComponentHandler (&listener);
            editor = std::make_unique<Vst3EditorWindow> (*instance, loop);
            if (editorOpen)
            {
                ASSERT_TRUE (editor->open());
            }
            ASSERT_TRUE (instance->startProcessing (44100.0, kBlockSize));
            instance->setTransportPlaying (false);
            for (int b = 0; b < 4; ++b)
                ASSERT_TRUE (processOneBlock (*instance));
            if (editorOpen)
                loop.runUntil ([&] { return loop.numHandlerCalls() > 0; }, &editor->getWindow());
            ASSERT_EQ (instance->latencySamples(), 0);
        }

        ~Session()
        {
            if (editor != nullptr)
                editor->close();
            if (instance != nullptr && instance->isValid())
                instance->getController()->setComponentHandler (nullptr);
            editor.reset();
            instance.reset();
        }
    };
}

TEST (LatencyReportHostVst3, TheHostHearsANewLatencyAtTheMessageThreadsNextTurnAfterOneBlock)
{
    for (const bool editorOpen : { true, false })
    {
        SCOPED_TRACE (editorOpen ? "editor open" : "editor closed");
        Session session;
        ASSERT_NO_FATAL_FAILURE (session.begin (editorOpen));
        auto& instance = *session.instance;
        auto& listener = session.listener;
        auto& loop = session.loop;

        // The limiter switched by a change that comes with a block, on the audio thread, as a
        // host sends automation: only the block's own message can tell the host.
        host::native::ParamChanges changes;
        const auto limiterId = instance.parameterId ("Master Limit");

        // 44 samples: the limiter's look-ahead at 44.1 kHz.
        for (const auto& [limiter, latency] : { std::pair { 1.0, 44 }, { 0.0, 0 } })
        {
            SCOPED_TRACE ("limiter " + std::to_string (limiter));
            const int restartsBefore = listener.latencyRestarts.load();
            changes.clear();
            changes.add (limiterId, 0, limiter);
            ASSERT_TRUE (processOneBlock (instance, &changes));

            if (editorOpen)
            {
                // The block has posted its message: the loop's next turn finds the descriptor
                // ready and tells the host, and nothing else could have before it.
                EXPECT_EQ (listener.latencyRestarts.load(), restartsBefore);
                loop.runOnce (kWatchdogMs, &session.editor->getWindow());
            }
            else
            {
                EXPECT_TRUE (testing_support::waitUntil ([&] { return listener.latencyRestarts.load() > restartsBefore; },
                                                         [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); }));
            }
            EXPECT_EQ (listener.latencyRestarts.load(), restartsBefore + 1);
            EXPECT_EQ (instance.latencySamples(), latency);
        }
    }
}

// The limiter switched on the thread that serves the plug-in's messages, as its button in the
// editor switches it: the host hears of the new latency before the switch returns, with no block
// and no turn between, so a user cannot start the transport before it; the block after it, whose
// bypass delay takes the change, tells the host nothing twice.
TEST (LatencyReportHostVst3, ASwitchOnTheMessageThreadReachesTheHostBeforeItReturns)
{
    // The blocks ask the message thread for their service, which this thread's loop turn runs.
    Session session;
    ASSERT_NO_FATAL_FAILURE (session.begin (true));
    auto& instance = *session.instance;
    auto& listener = session.listener;
    auto& loop = session.loop;

    for (const auto& [limiter, latency] : { std::pair { 1.0, 44 }, { 0.0, 0 } })
    {
        SCOPED_TRACE ("limiter " + std::to_string (limiter));
        const int restartsBefore = listener.latencyRestarts.load();
        ASSERT_TRUE (instance.setParameter ("Master Limit", limiter));
        EXPECT_EQ (listener.latencyRestarts.load(), restartsBefore + 1);
        EXPECT_EQ (instance.latencySamples(), latency);

        const int handlerCalls = loop.numHandlerCalls();
        ASSERT_TRUE (processOneBlock (instance));
        loop.runUntil ([&] { return loop.numHandlerCalls() > handlerCalls; }, &session.editor->getWindow());
        EXPECT_EQ (listener.latencyRestarts.load(), restartsBefore + 1);
        EXPECT_EQ (instance.latencySamples(), latency);
    }
}
