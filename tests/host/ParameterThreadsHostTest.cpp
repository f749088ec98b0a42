#include "MuteSoloControls.h"
#include "NativeVst3Host.h"
#include "PluginHost.h"
#include "ProcessWatch.h"
#include "ScreenPointer.h"
#include "StandardErrorLog.h"
#include "TestHelpers.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Parameter changes from host threads other than the one that serves the run loop: the value
// changes at once, in the processor too (through the band rules for their controls), the editor's
// work (painting, X events, the calls it makes into the host) stays on the loop's thread, and
// nothing waits for it long, so a host that answers the plug-in's performEdit by setting a
// parameter from another thread, and waits for that, goes on.
namespace parameter_threads
{
    using namespace Steinberg;
    using namespace host::native;
    using host::HostWindow;

    constexpr std::uint32_t kEditorBackground = 0x262624;

    // The host's side of the edit controller: counts the calls that come from another thread
    // than the UI thread, and answers performEdit as `answer` says.
    class ComponentHandler final : public Vst::IComponentHandler
    {
    public:
        std::atomic<std::thread::id> uiThread;
        std::atomic<int> callsOffUiThread { 0 }, performEdits { 0 };
        std::function<void (Vst::ParamID, Vst::ParamValue)> answer;

        tresult PLUGIN_API beginEdit (Vst::ParamID) override { return record(); }
        tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
        {
            ++performEdits;
            if (answer)
                answer (id, value);
            return record();
        }
        tresult PLUGIN_API endEdit (Vst::ParamID) override { return record(); }
        tresult PLUGIN_API restartComponent (int32) override { return record(); }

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

    private:
        tresult record()
        {
            if (std::this_thread::get_id() != uiThread.load())
                ++callsOffUiThread;
            return kResultOk;
        }
    };

    // Continuous controls and the band rules' controls, whose changes make the plug-in set
    // parameters of its own (and tell the host) on its message thread.
    const char* const kFloodedParameters[] = { "LowBand Out", "MidBand Out", "HighBand Out", "LowBand Solo", "MidBand Mute", "HighBand Solo" };
    constexpr int kFloodRounds = 1500;

    // Where the processor's state keeps the flooded continuous controls (none for the band rules'
    // controls), and the six band mute and solo controls' titles in the order of mutesolo::ids.
    const char* const kFloodedStateIds[] = { "low_bandctrl_out", "mid_bandctrl_out", "high_bandctrl_out", nullptr, nullptr, nullptr };
    const char* const kBandControlTitles[] = { "LowBand Mute", "LowBand Solo", "MidBand Mute", "MidBand Solo", "HighBand Mute", "HighBand Solo" };
    namespace mutesolo = testing_support::mutesolo;

    // Work handed to the UI thread, which runs it between turns of its loop; the caller waits.
    class UiTasks
    {
    public:
        void run (std::function<void()> task)
        {
            std::unique_lock<std::mutex> lock (mutex);
            pending = std::move (task);
            done.wait (lock, [this] { return ! pending; });
        }

        void runPending()
        {
            std::lock_guard<std::mutex> lock (mutex);
            if (pending)
            {
                pending();
                pending = nullptr;
                done.notify_all();
            }
        }

    private:
        std::mutex mutex;
        std::condition_variable done;
        std::function<void()> pending;
    };

    TEST (ParameterThreadsVst3, AParameterThreadNeverDoesTheEditorsWorkNorWaitsForIt)
    {
        if (! HostWindow().isOpen())
            GTEST_SKIP() << "no X display";
        const testing_support::HangGuard guard ("parameter flood", 4 * testing_support::kHungTestMs);
        testing_support::StandardErrorLog errors;
        testing_support::ScreenPointer pointer;
        ASSERT_TRUE (pointer.isAvailable()) << "the X server's XTEST extension (and libXtst) is needed to drag the corner";

        RunLoop runLoop;
        Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
        ASSERT_TRUE (module.isLoaded());
        Vst3Instance instance (module);
        ASSERT_TRUE (instance.isValid());
        auto& controller = *instance.getController();
        ComponentHandler handler;
        controller.setComponentHandler (&handler);
        std::vector<Vst::ParamID> ids;
        for (auto* title : kFloodedParameters)
        {
            ids.push_back (instance.parameterId (title));
            ASSERT_NE (ids.back(), Vst::kNoParamId) << title;
        }
        // The transport stands still: a host sends the changes it makes while it plays with the
        // blocks, and the plug-in takes those from the controller only while it does not play.
        instance.setTransportPlaying (false);
        ASSERT_TRUE (instance.startProcessing (44100.0, 256));

        // The UI thread: attaches the editor and serves the loop.
        Vst3EditorWindow editor (instance, runLoop);
        std::atomic<bool> shown { false }, stop { false };
        UiTasks uiTasks;
        std::thread ui ([&] {
            handler.uiThread = std::this_thread::get_id();
            shown = editor.open()
                    && runLoop.runUntil ([&] { return editor.getWindow().pixelAt (575, 1) == kEditorBackground; }, &editor.getWindow());
            while (! stop)
            {
                runLoop.runOnce (1, &editor.getWindow());
                uiTasks.runPending();
            }
            editor.close();
        });
        std::thread audio ([&] {
            std::array<float, 256> left {}, right {};
            while (! stop)
            {
                left.fill (0.1f);
                right.fill (-0.1f);
                instance.process (left.data(), right.data(), (int) left.size());
            }
        });
        ASSERT_TRUE (testing_support::waitUntil ([&] { return shown.load(); }, [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); }));

        std::atomic<bool> flooding { true };
        std::vector<double> lastValues (ids.size());
        std::thread parameters ([&] {
            for (int round = 0; round < kFloodRounds; ++round)
                for (size_t i = 0; i < ids.size(); ++i)
                {
                    // Switches on and off (the band rules' controls), continuous values else.
                    lastValues[i] = kFloodedStateIds[i] == nullptr ? (double) ((round + (int) i) % 2)
                                                                   : (double) ((round * 7 + (int) i * 3) % 11) / 10.0;
                    controller.setParamNormalized (ids[i], lastValues[i]);
                }
            flooding = false;
        });

        // Meanwhile the user drags the editor's corner back and forth: X events to handle.
        const auto g = editor.getWindow().geometry();
        const juce::Point<int> corner { g.x + g.width - 6, g.y + g.height - 6 };
        for (int drag = 0; flooding; ++drag)
        {
            const int direction = (drag % 2) == 0 ? 1 : -1;
            pointer.moveTo (corner);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            pointer.press();
            for (int m = 1; m <= 40; ++m)
                pointer.moveTo (corner + juce::Point<int> (direction * 3 * m, direction * m));
            pointer.release();
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        parameters.join();

        // The continuous controls hold what the host set last, in the processor too; the band
        // rules, which the mute and solo sets went through, leave at most one band soloed and
        // the others muted while one is, and the controller (the host) agrees with the processor.
        // The controller's values are read on the UI thread, where the plug-in sets them (a
        // host reads them there too; they are plain doubles).
        const auto bandControlsAgree = [&] (bool* flags) {
            const auto bytes = instance.getState();
            auto state = juce::AudioProcessor::getXmlFromBinary (bytes.data(), (int) bytes.size());
            bool agree = state != nullptr;
            for (size_t c = 0; c < 6 && agree; ++c)
            {
                flags[c] = state->getDoubleAttribute (mutesolo::ids[c]) > 0.0;
                agree = flags[c] == (controller.getParamNormalized (instance.parameterId (kBandControlTitles[c])) > 0.5);
            }
            return agree;
        };
        const auto bandControls = [&] (bool* flags) {
            bool agree = false;
            uiTasks.run ([&] { agree = bandControlsAgree (flags); });
            return agree;
        };
        bool flags[6] {};
        EXPECT_TRUE (testing_support::waitUntil ([&] { return bandControls (flags); }, [] { std::this_thread::sleep_for (std::chrono::milliseconds (5)); }))
            << "the controller and the processor disagree on the band mute and solo controls";
        int soloed = 0;
        for (size_t band = 0; band < 3; ++band)
            if (flags[2 * band + 1])
            {
                ++soloed;
                for (size_t other = 0; other < 3; ++other)
                    EXPECT_EQ (flags[2 * other], other != band) << "the mute of band " << other << " while band " << band << " is soloed";
            }
        EXPECT_LE (soloed, 1);
        {
            const auto bytes = instance.getState();
            const auto state = juce::AudioProcessor::getXmlFromBinary (bytes.data(), (int) bytes.size());
            ASSERT_NE (state, nullptr);
            std::vector<double> controllerValues (ids.size());
            uiTasks.run ([&] {
                for (size_t i = 0; i < ids.size(); ++i)
                    controllerValues[i] = controller.getParamNormalized (ids[i]);
            });
            for (size_t i = 0; i < ids.size(); ++i)
                if (kFloodedStateIds[i] != nullptr)
                {
                    EXPECT_NEAR (controllerValues[i], lastValues[i], 1.0e-6) << kFloodedParameters[i];
                    EXPECT_NEAR (state->getDoubleAttribute (kFloodedStateIds[i]), lastValues[i], 1.0e-5) << kFloodedParameters[i] << " in the processor";
                }
        }

        // Then a solo from the host's parameter thread: the rules mute the two other bands,
        // unmute the soloed one and end every other solo, and tell the host.
        const int editsBefore = handler.performEdits;
        std::thread ([&] { controller.setParamNormalized (instance.parameterId ("HighBand Solo"), 1.0); }).join();
        const bool expected[6] = { true, false, true, false, false, true };
        EXPECT_TRUE (testing_support::waitUntil ([&] { return bandControls (flags) && std::equal (flags, flags + 6, expected); },
                                                 [] { std::this_thread::sleep_for (std::chrono::milliseconds (5)); }))
            << "low mute " << flags[0] << ", low solo " << flags[1] << ", mid mute " << flags[2] << ", mid solo " << flags[3]
            << ", high mute " << flags[4] << ", high solo " << flags[5];
        // The host hears of each change just after the value changes: waited for, not sampled.
        EXPECT_TRUE (testing_support::waitUntil ([&] { return handler.performEdits.load() > editsBefore; },
                                                 [] { std::this_thread::sleep_for (std::chrono::milliseconds (5)); }))
            << "the band rules changed controls without telling the host";

        stop = true;
        audio.join();
        ui.join();
        instance.stopProcessing();
        controller.setComponentHandler (nullptr);

        EXPECT_EQ (editor.numResizesOffUiThread(), 0) << "the editor asked for a size from another thread than the UI thread";
        EXPECT_EQ (handler.callsOffUiThread.load(), 0) << "the plug-in called the component handler from another thread than the UI thread";
        EXPECT_EQ (testing_support::countAssertions (errors.finish()), 0) << "the framework's thread assertions fired";
    }

    // The host answers the plug-in's performEdit by setting a parameter from another thread of
    // its own, and waits until that is done (or does it at once on the same thread).
    struct AnswerCase
    {
        const char* name;
        bool otherThread;
        const char* answeredParameter; // null: the parameter edited, with the value edited
    };

    const AnswerCase answerCases[] = {
        { "EchoFromAnotherThread", true, nullptr },
        { "OtherParameterFromAnotherThread", true, "HighBand Out" },
        { "EchoOnTheSameThread", false, nullptr },
    };

    class PerformEditAnswersVst3 : public ::testing::TestWithParam<AnswerCase>
    {
    };

    TEST_P (PerformEditAnswersVst3, AHostWaitingForItsOwnParameterSetGoesOn)
    {
        const auto& scenario = GetParam();
        if (! HostWindow().isOpen())
            GTEST_SKIP() << "no X display";
        const testing_support::HangGuard guard (scenario.name, 2 * testing_support::kHungTestMs);

        RunLoop runLoop;
        Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
        ASSERT_TRUE (module.isLoaded());
        Vst3Instance instance (module);
        ASSERT_TRUE (instance.isValid());
        auto& controller = *instance.getController();
        const auto answered = scenario.answeredParameter != nullptr ? instance.parameterId (scenario.answeredParameter) : Vst::kNoParamId;
        if (scenario.answeredParameter != nullptr)
        {
            ASSERT_NE (answered, Vst::kNoParamId);
        }

        ComponentHandler handler;
        handler.uiThread = std::this_thread::get_id();
        std::atomic<int> answers { 0 };
        handler.answer = [&] (Vst::ParamID id, Vst::ParamValue value) {
            const auto target = answered != Vst::kNoParamId ? answered : id;
            const auto targetValue = answered != Vst::kNoParamId ? 0.25 : value;
            if (! scenario.otherThread)
            {
                controller.setParamNormalized (target, targetValue);
            }
            else
            {
                // The host's own thread does it; this one waits, as a host that sets its
                // parameters on one thread and keeps its calls in order does.
                std::thread other ([&] { controller.setParamNormalized (target, targetValue); });
                other.join();
            }
            ++answers;
        };
        controller.setComponentHandler (&handler);

        Vst3EditorWindow editor (instance, runLoop);
        ASSERT_TRUE (editor.open());
        ASSERT_TRUE (runLoop.runUntil ([&] { return editor.getWindow().pixelAt (575, 1) == kEditorBackground; }, &editor.getWindow()));

        // A solo makes the band rules mute the other bands, on the plug-in's message thread (here
        // the thread that serves the loop), which tells the host with performEdit.
        ASSERT_TRUE (instance.setParameter ("LowBand Solo", 1.0));
        const auto midMute = instance.parameterId ("MidBand Mute");
        EXPECT_TRUE (runLoop.runUntil ([&] { return answers.load() > 0 && controller.getParamNormalized (midMute) > 0.5; }, &editor.getWindow()))
            << "the rules never told the host";
        if (answered != Vst::kNoParamId)
        {
            EXPECT_NEAR (controller.getParamNormalized (answered), 0.25, 1.0e-6);
        }

        editor.close();
        controller.setComponentHandler (nullptr);
        EXPECT_EQ (handler.callsOffUiThread.load(), 0);
    }

    INSTANTIATE_TEST_SUITE_P (Hosts, PerformEditAnswersVst3, ::testing::ValuesIn (answerCases),
                              [] (const ::testing::TestParamInfo<AnswerCase>& p) { return std::string (p.param.name); });
} // namespace parameter_threads
