#include "AllocationCounter.h"
#include "ExpectedParameters.h"
#include "HostWindow.h"
#include "NativeVst3Host.h"
#include "PluginHost.h"
#include "Vst3ParameterChanges.h"
#include "ProcessWatch.h"
#include "TestHelpers.h"
#include "Vst2Numbers.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Nothing is allocated or freed on the audio thread inside the process call of the built
// plug-ins, in either format, as a host that is not built on JUCE drives them: the VST3 bundle
// through IAudioProcessor::process with parameter-change queues and a process context, the VST2
// library through processReplacing with setParameter between blocks and the time info its host
// callback hands out. Every allocation function of the process is counted on the audio thread
// during the process call alone (AllocationCounter.h), after a warm-up, in a table of cases.
namespace audio_thread_allocations
{
    using namespace Steinberg;
    using host::native::ParamChanges;

    constexpr double kSampleRate = 44100.0;
    constexpr int kWarmUpBlocks = 64;
    constexpr int kCountedBlocks = 200;
    constexpr int kToggleBlocks = 16;   // bypass and limiter switch every this many blocks
    constexpr int kBlocksAfterType = 8; // processed after a new type sounds, before the next
    constexpr int kMaxChanges = 32;     // parameter points delivered with one block
    constexpr int kPointsPerChange = 4; // points a host automation lane sends with a block
    constexpr float kNoiseAmplitude = 0.25f;

    // The row of a change of the host's own bypass (the VST3 "Bypass" parameter, VST2
    // effSetBypass), which is not in the plug-in's list.
    constexpr int kHostBypassRow = -1;

    // One point of a parameter change the host delivers with the next block: the parameter's
    // row in the published list (or kHostBypassRow), the sample it applies from and its
    // normalised value.
    struct Change
    {
        int row;
        int offset;
        double value;
    };

    struct Transport
    {
        bool playing = true;
        double tempo = 120.0;
        long long position = 0; // samples
    };

    // What each format's host does for the test; start, the editor and serveEditor run on the
    // test's main thread, process on the audio thread.
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual bool start (int blockSize, bool sideChainActive) = 0;
        virtual void stop() = 0;
        virtual bool openEditor() = 0;
        virtual void serveEditor() = 0;
        virtual void closeEditor() = 0;

        // Delivers the changes (VST3: queues of the process call; VST2: setParameter calls
        // before it) and processes one block, counting what the process call allocates.
        virtual host::allocations::Counts process (const Change* changes, int numChanges, const Transport& transport, int numSamples) = 0;

        // The latency the plug-in reports to the host, in samples.
        virtual int reportedLatency() = 0;

        float* mainInput (int channel) { return inputs[(size_t) channel].data(); }
        float* sideChainInput() { return inputs.size() > 2 ? inputs[2].data() : nullptr; }
        const float* mainOutput (int channel) const { return outputs[(size_t) channel].data(); }

    protected:
        void makeBuffers (int numInputs, int numOutputs, int blockSize)
        {
            inputs.assign ((size_t) numInputs, std::vector<float> ((size_t) blockSize, 0.0f));
            outputs.assign ((size_t) numOutputs, std::vector<float> ((size_t) blockSize, 0.0f));
        }

        std::vector<std::vector<float>> inputs, outputs;
    };

    //==============================================================================
    // The VST3 editor's frame: the host's run loop and a plain X window.
    class Vst3Frame final : public IPlugFrame
    {
    public:
        Vst3Frame (host::native::RunLoop& l, host::HostWindow& w) : loop (l), window (w) {}

        tresult PLUGIN_API resizeView (IPlugView* v, ViewRect* newSize) override
        {
            if (v == nullptr || newSize == nullptr)
                return kInvalidArgument;
            window.resize (newSize->getWidth(), newSize->getHeight());
            return v->onSize (newSize);
        }

        tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
        {
            if (FUnknownPrivate::iidEqual (queried, IPlugFrame::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
            {
                *obj = static_cast<IPlugFrame*> (this);
                return kResultOk;
            }
            if (FUnknownPrivate::iidEqual (queried, Linux::IRunLoop::iid))
            {
                *obj = static_cast<Linux::IRunLoop*> (&loop);
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override { return 1000; }
        uint32 PLUGIN_API release() override { return 1000; }

    private:
        host::native::RunLoop& loop;
        host::HostWindow& window;
    };

    class Vst3Host final : public Host
    {
    public:
        Vst3Host() : module (host::pluginPath (host::Kind::vst3).toStdString())
        {
            auto* factory = module.getFactory();
            if (factory == nullptr
                || factory->createInstance (module.componentClass(), Vst::IComponent::iid, (void**) &component) != kResultOk
                || component == nullptr)
                return;
            component->initialize (&host::native::hostApplication());
            component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);

            TUID controllerClass;
            if (component->getControllerClassId (controllerClass) != kResultOk
                || factory->createInstance (controllerClass, Vst::IEditController::iid, (void**) &controller) != kResultOk
                || controller == nullptr)
                return;
            controller->initialize (&host::native::hostApplication());

            component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
            controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->connect (controllerPoint);
                controllerPoint->connect (componentPoint);
            }

            // The parameters in the published order, each checked by its title.
            const auto rows = expected::allRows();
            for (size_t row = 0; row < rows.size(); ++row)
            {
                Vst::ParameterInfo info {};
                if (controller->getParameterInfo ((int32) row, info) != kResultOk)
                    return;
                juce::String title;
                for (const auto c : info.title)
                {
                    if (c == 0)
                        break;
                    title += juce::String::charToString ((juce::juce_wchar) c);
                }
                if (title != rows[row].name)
                    return;
                paramIds.push_back (info.id);
            }
            for (int32 i = 0; i < controller->getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};
                if (controller->getParameterInfo (i, info) == kResultOk && (info.flags & Vst::ParameterInfo::kIsBypass) != 0)
                    bypassId = info.id;
            }
        }

        ~Vst3Host() override
        {
            closeEditor();
            stop();
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->disconnect (controllerPoint);
                controllerPoint->disconnect (componentPoint);
            }
            for (FUnknown* part : std::initializer_list<FUnknown*> { componentPoint, controllerPoint, processor })
                if (part != nullptr)
                    part->release();
            if (controller != nullptr)
            {
                controller->terminate();
                controller->release();
            }
            if (component != nullptr)
            {
                component->terminate();
                component->release();
            }
        }

        void stop() override
        {
            if (! processing)
                return;
            processor->setProcessing (false);
            component->setActive (false);
            processing = false;
        }

        bool start (int blockSize, bool sideChainActive) override
        {
            if (processing || processor == nullptr || controller == nullptr || paramIds.size() != expected::allRows().size()
                || bypassId == Vst::kNoParamId)
                return false;

            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, kSampleRate };
            if (processor->setupProcessing (setup) != kResultOk)
                return false;

            // Main input, side-chain input, main output: as the plug-in reports them.
            const int32 numIn = component->getBusCount (Vst::kAudio, Vst::kInput);
            const int32 numOut = component->getBusCount (Vst::kAudio, Vst::kOutput);
            if (numIn != 2 || numOut != 1)
                return false;
            std::array<Vst::BusInfo, 3> info {};
            component->getBusInfo (Vst::kAudio, Vst::kInput, 0, info[0]);
            component->getBusInfo (Vst::kAudio, Vst::kInput, 1, info[1]);
            component->getBusInfo (Vst::kAudio, Vst::kOutput, 0, info[2]);
            if (info[0].channelCount != 2 || info[1].channelCount != 1 || info[2].channelCount != 2)
                return false;

            component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
            component->activateBus (Vst::kAudio, Vst::kInput, 1, sideChainActive);
            component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

            makeBuffers (3, 2, blockSize);
            inputPointers = { inputs[0].data(), inputs[1].data() };
            sideChainPointers = { inputs[2].data() };
            outputPointers = { outputs[0].data(), outputs[1].data() };
            inputBuses[0].numChannels = 2;
            inputBuses[0].channelBuffers32 = inputPointers.data();
            // A host hands an inactive bus over without channels.
            inputBuses[1].numChannels = sideChainActive ? 1 : 0;
            inputBuses[1].channelBuffers32 = sideChainActive ? sideChainPointers.data() : nullptr;
            outputBuses[0].numChannels = 2;
            outputBuses[0].channelBuffers32 = outputPointers.data();

            if (component->setActive (true) != kResultOk)
                return false;
            processor->setProcessing (true);
            processing = true;
            return true;
        }

        host::allocations::Counts process (const Change* changes, int numChanges, const Transport& transport, int numSamples) override
        {
            inputChanges.clear();
            outputChanges.clear();
            for (int i = 0; i < numChanges; ++i)
                if (auto* q = inputChanges.queueFor (changes[i].row == kHostBypassRow ? bypassId : paramIds[(size_t) changes[i].row]))
                    q->add (changes[i].offset, changes[i].value);

            context = {};
            context.state = (uint32) Vst::ProcessContext::kTempoValid | (uint32) Vst::ProcessContext::kTimeSigValid
                            | (uint32) Vst::ProcessContext::kProjectTimeMusicValid | (uint32) Vst::ProcessContext::kBarPositionValid
                            | (transport.playing ? (uint32) Vst::ProcessContext::kPlaying : 0u);
            context.sampleRate = kSampleRate;
            context.projectTimeSamples = transport.position;
            context.tempo = transport.tempo;
            context.projectTimeMusic = (double) transport.position / kSampleRate * transport.tempo / 60.0;
            context.barPositionMusic = std::floor (context.projectTimeMusic / 4.0) * 4.0;
            context.timeSigNumerator = 4;
            context.timeSigDenominator = 4;

            Vst::ProcessData data;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = numSamples;
            data.numInputs = 2;
            data.numOutputs = 1;
            data.inputs = inputBuses.data();
            data.outputs = outputBuses.data();
            data.inputParameterChanges = &inputChanges;
            data.outputParameterChanges = &outputChanges;
            data.processContext = &context;

            host::allocations::begin();
            processor->process (data);
            return host::allocations::end();
        }

        int reportedLatency() override { return (int) processor->getLatencySamples(); }

        bool openEditor() override
        {
            if (! window.isOpen())
                return false;
            view = controller->createView (Vst::ViewType::kEditor);
            if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
                return false;
            view->setFrame (&frame);
            ViewRect size;
            view->getSize (&size);
            window.create (size.getWidth() > 0 ? size.getWidth() : 100, size.getHeight() > 0 ? size.getHeight() : 100, 0x202020);
            attached = view->attached ((void*) window.windowId(), kPlatformTypeX11EmbedWindowID) == kResultTrue;
            return attached;
        }

        void serveEditor() override { loop.runOnce (1, &window); }

        void closeEditor() override
        {
            if (view == nullptr)
                return;
            if (attached)
                view->removed();
            attached = false;
            view->setFrame (nullptr);
            view->release();
            view = nullptr;
            window.destroy();
        }

    private:
        host::native::Vst3Module module;
        Vst::IComponent* component = nullptr;
        Vst::IAudioProcessor* processor = nullptr;
        Vst::IEditController* controller = nullptr;
        Vst::IConnectionPoint* componentPoint = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;
        std::vector<Vst::ParamID> paramIds;
        Vst::ParamID bypassId = Vst::kNoParamId;
        bool processing = false;

        std::vector<float*> inputPointers, sideChainPointers, outputPointers;
        std::array<Vst::AudioBusBuffers, 2> inputBuses {};
        std::array<Vst::AudioBusBuffers, 1> outputBuses {};
        ParamChanges inputChanges, outputChanges;
        Vst::ProcessContext context {};

        host::native::RunLoop loop;
        host::HostWindow window;
        Vst3Frame frame { loop, window };
        IPlugView* view = nullptr;
        bool attached = false;
    };

    //==============================================================================
    // The time info the VST2 host hands out; one instance at a time uses it.
    VstTimeInfo vst2Time {};

    t_fstPtrInt answerVst2 (AEffect*, int opcode, int, t_fstPtrInt, void*, float)
    {
        if (opcode == vst24::audioMasterVersion)
            return 2400;
        if (opcode == vst24::audioMasterGetTime)
            return (t_fstPtrInt) &vst2Time;
        return 0;
    }

    class Vst2Host final : public Host
    {
    public:
        Vst2Host()
        {
            library = dlopen (host::pluginPath (host::Kind::vst2).toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
            if (library == nullptr)
                return;
            using Entry = AEffect* (*) (audioMasterCallback);
            if (auto entry = reinterpret_cast<Entry> (dlsym (library, "VSTPluginMain")))
                effect = entry (answerVst2);
            if (effect != nullptr)
                dispatch (vst24::effOpen);
        }

        ~Vst2Host() override
        {
            closeEditor();
            if (effect != nullptr)
            {
                stop();
                dispatch (vst24::effClose);
            }
            if (library != nullptr)
                dlclose (library);
        }

        void stop() override
        {
            if (! processing)
                return;
            dispatch (vst24::effStopProcess);
            dispatch (vst24::effMainsChanged, 0, 0);
            processing = false;
        }

        bool start (int blockSize, bool) override
        {
            if (processing || effect == nullptr || effect->numInputs != 3 || effect->numOutputs != 2
                || effect->numParams < (int) expected::allRows().size())
                return false;
            makeBuffers (3, 2, blockSize);
            inputPointers = { inputs[0].data(), inputs[1].data(), inputs[2].data() };
            outputPointers = { outputs[0].data(), outputs[1].data() };
            dispatch (vst24::effSetSampleRate, 0, 0, nullptr, (float) kSampleRate);
            dispatch (vst24::effSetBlockSize, 0, blockSize);
            dispatch (vst24::effMainsChanged, 0, 1);
            dispatch (vst24::effStartProcess);
            processing = true;
            return true;
        }

        host::allocations::Counts process (const Change* changes, int numChanges, const Transport& transport, int numSamples) override
        {
            // A VST2 host sets parameters between blocks, each point as it comes.
            for (int i = 0; i < numChanges; ++i)
            {
                if (changes[i].row == kHostBypassRow)
                    dispatch (vst24::effSetBypass, 0, changes[i].value > 0.5 ? 1 : 0);
                else
                    effect->setParameter (effect, changes[i].row, (float) changes[i].value);
            }

            vst2Time = {};
            vst2Time.sampleRate = kSampleRate;
            vst2Time.samplePos = (double) transport.position;
            vst2Time.tempo = transport.tempo;
            vst2Time.ppqPos = (double) transport.position / kSampleRate * transport.tempo / 60.0;
            vst2Time.barStartPos = std::floor (vst2Time.ppqPos / 4.0) * 4.0;
            vst2Time.timeSigNumerator = 4;
            vst2Time.timeSigDenominator = 4;
            vst2Time.flags = kVstTempoValid | kVstPpqPosValid | kVstBarsValid | kVstTimeSigValid
                             | (transport.playing ? (int) kVstTransportPlaying : 0);

            host::allocations::begin();
            effect->processReplacing (effect, inputPointers.data(), outputPointers.data(), numSamples);
            return host::allocations::end();
        }

        int reportedLatency() override { return effect->initialDelay; }

        bool openEditor() override
        {
            if (! window.isOpen())
                return false;
            ERect* rect = nullptr;
            dispatch (vst24::effEditGetRect, 0, 0, &rect);
            const int width = rect != nullptr ? rect->right - rect->left : 100;
            const int height = rect != nullptr ? rect->bottom - rect->top : 100;
            window.create (width > 0 ? width : 100, height > 0 ? height : 100, 0x202020);
            editorOpen = dispatch (vst24::effEditOpen, 0, 0, (void*) window.windowId()) != 0;
            return editorOpen;
        }

        void serveEditor() override
        {
            dispatch (vst24::effEditIdle);
            window.handleEvents();
            juce::Thread::sleep (1);
        }

        void closeEditor() override
        {
            if (! editorOpen)
                return;
            dispatch (vst24::effEditClose);
            editorOpen = false;
            window.destroy();
        }

    private:
        t_fstPtrInt dispatch (int opcode, int index = 0, t_fstPtrInt value = 0, void* ptr = nullptr, float opt = 0.0f)
        {
            return effect->dispatcher (effect, opcode, index, value, ptr, opt);
        }

        void* library = nullptr;
        AEffect* effect = nullptr;
        bool processing = false;
        bool editorOpen = false;
        std::vector<float*> inputPointers, outputPointers;
        host::HostWindow window;
    };

    //==============================================================================
    // What the host does during a case's counted blocks.
    enum class Scene
    {
        steady,        // settings as loaded
        everyType,     // every effect type in turn on the three bands at once
        automation,    // knobs, mix, pans and crossovers moving every block
        masterBypass,  // the master bypass switched on and off
        hostBypass,    // the host's bypass switched on and off
        limiterOn,     // the master limiter on throughout
        limiterToggle, // the master limiter switched on and off (the latency changes)
    };

    enum class Play
    {
        playing,
        stopped,
        tempoChanging
    };

    struct Case
    {
        const char* name;
        Scene scene;
        Play play;
        bool sideChainActive;
        bool editor;
        bool limiter = false; // the master limiter on throughout (a latency, and the bypass delays by it)
    };

    const Case cases[] = {
        { "steady, playing", Scene::steady, Play::playing, true, false },
        { "every effect type on the three bands", Scene::everyType, Play::playing, true, false },
        { "parameter changes with the process call", Scene::automation, Play::playing, true, false },
        { "side-chain bus inactive", Scene::steady, Play::playing, false, false },
        { "master bypass switched", Scene::masterBypass, Play::playing, true, false },
        { "master bypass switched, limiter on", Scene::masterBypass, Play::playing, true, false, true },
        { "host bypass switched, limiter on", Scene::hostBypass, Play::playing, true, false, true },
        { "limiter on", Scene::limiterOn, Play::playing, true, false },
        { "limiter switched on and off", Scene::limiterToggle, Play::playing, true, false },
        { "transport stopped", Scene::steady, Play::stopped, true, false },
        { "tempo changing", Scene::automation, Play::tempoChanging, true, false },
        { "editor open", Scene::automation, Play::playing, true, true },
    };

    // A parameter's row in the published list (asked for a few times a block: the list is made
    // once).
    int row (const juce::String& id)
    {
        static const auto rows = expected::allRows();
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].id == id)
                return (int) r;
        jassert (false);
        return 0;
    }

    juce::String unitId (int band, const char* control)
    {
        const char* prefixes[] = { "low_unit1_", "mid_unit1_", "high_unit1_" };
        return juce::String (prefixes[band]) + control;
    }

    // The set-up every case starts from, delivered with the first warm-up block: on every unit
    // lane 1 follows LFO 1 (synced to the host's tempo) and lane 2 envelope follower 1, which
    // listens to the side-chain; the master bypass and the host's bypass off and the limiter as
    // the case has it.
    std::vector<Change> setUp (const Case& c)
    {
        std::vector<Change> changes;
        for (int band = 0; band < 3; ++band)
        {
            changes.push_back ({ row (unitId (band, "modsrc11")), 0, 1.0 / 10.0 });
            changes.push_back ({ row (unitId (band, "moddep11")), 0, 0.9 });
            changes.push_back ({ row (unitId (band, "modsrc21")), 0, 5.0 / 10.0 });
            changes.push_back ({ row (unitId (band, "moddep21")), 0, 0.1 });
        }
        changes.push_back ({ row ("lfo_unit1_sync"), 0, 1.0 });
        changes.push_back ({ row ("env_unit1_sc"), 0, 1.0 });
        changes.push_back ({ row ("master_bandctrl_byp"), 0, 0.0 });
        changes.push_back ({ kHostBypassRow, 0, 0.0 });
        changes.push_back ({ row ("master_bandctrl_lim"), 0, c.scene == Scene::limiterOn || c.limiter ? 1.0 : 0.0 });
        return changes;
    }

    // One case in one format: the host is set up on this thread, the blocks run on an audio
    // thread of their own. Returns an empty string when no counted process call allocated or
    // freed anything, else what was counted.
    class Run
    {
    public:
        Run (Host& h, const Case& cs, int blockSize) : host (h), c (cs), n (blockSize) {}

        std::string go()
        {
            if (c.editor)
            {
                if (! host.openEditor())
                    return "the editor did not open";
                // The meters and the signal view run while the editor is on screen.
                const bool running = testing_support::waitUntil (
                    [] { return testing_support::countThreadsNamed ("Meter Thread") > 0 && testing_support::countThreadsNamed ("Mod Disp Thread") > 0; },
                    [this] { host.serveEditor(); });
                if (! running)
                    return "the editor's meters and signal view did not start";
            }

            std::atomic<bool> done { false };
            std::thread audio ([this, &done] {
                audioThread();
                done = true;
            });
            while (! done)
            {
                if (c.editor)
                    host.serveEditor();
                else
                    juce::Thread::sleep (1);
            }
            audio.join();
            host.closeEditor();

            if (! failure.empty())
                return failure;
            if (total.allocations == 0 && total.frees == 0)
                return {};
            std::string sizes;
            for (int i = 0; i < host::allocations::Counts::numSizesKept && i < total.allocations; ++i)
                sizes += (i > 0 ? ", " : "") + std::to_string (first.sizes[i]) + " B";
            return std::to_string (total.allocations) + " allocations and " + std::to_string (total.frees) + " frees in "
                   + std::to_string (blocksWithAllocations) + " of " + std::to_string (countedBlocks)
                   + " process calls (the first of them: " + sizes + ")";
        }

    private:
        void audioThread()
        {
            const auto initial = setUp (c);
            changes.assign (initial.begin(), initial.end());
            for (int b = 0; b < kWarmUpBlocks; ++b)
            {
                // A thread's first parameter change that moves a value makes the C library set
                // up the plug-in's thread-local storage for that thread (the framework marks its
                // parameter callbacks there): once in a host's long-lived audio thread, so here
                // in the warm-up of each case's new one.
                if (b == 1 || b == 2)
                    changes.push_back ({ row ("master_bandctrl_out"), 0, b == 1 ? 0.45 : 0.5 });
                block (false);
            }

            // The plug-in reports a new latency from its message thread; the bypassed blocks
            // counted then delay by it.
            if (c.limiter
                && ! testing_support::waitUntil ([this] { return host.reportedLatency() > 0; }, [this] {
                       block (false);
                       juce::Thread::sleep (1); }))
            {
                failure = "the limiter's latency was not reported";
                return;
            }

            switch (c.scene)
            {
                case Scene::everyType:
                    // 1 .. 22, then back to 0: every step is a change.
                    for (int i = 1; i <= 23 && failure.empty(); ++i)
                        changeTypeTo (i % 23);
                    break;
                case Scene::steady:
                case Scene::automation:
                case Scene::masterBypass:
                case Scene::hostBypass:
                case Scene::limiterOn:
                case Scene::limiterToggle:
                    for (int b = 0; b < kCountedBlocks; ++b)
                    {
                        scheduleChanges (b);
                        block (true);
                        // With the editor on screen, the audio paces itself as a sound card would,
                        // so that the editor's threads and timers run alongside.
                        if (c.editor)
                            juce::Thread::sleep (1);
                    }
                    break;
            }
        }

        // The changes a case's host delivers with counted block b.
        void scheduleChanges (int b)
        {
            changes.clear();
            const bool toggleNow = b % kToggleBlocks == 0;
            const double toggled = (b / kToggleBlocks) % 2 == 0 ? 1.0 : 0.0;
            switch (c.scene)
            {
                case Scene::masterBypass:
                    if (toggleNow)
                        changes.push_back ({ row ("master_bandctrl_byp"), 0, toggled });
                    break;
                case Scene::hostBypass:
                    if (toggleNow)
                        changes.push_back ({ kHostBypassRow, 0, toggled });
                    break;
                case Scene::limiterToggle:
                    if (toggleNow)
                        changes.push_back ({ row ("master_bandctrl_lim"), 0, toggled });
                    break;
                case Scene::automation:
                {
                    // Several points a block on each lane, as a host's automation curve gives them.
                    const char* lanes[] = { "low_unit1_knob1", "mid_unit1_knob2", "high_unit1_slider",
                                            "mid_bandctrl_pan", "xover_lowmid", "master_bandctrl_out" };
                    for (const char* id : lanes)
                        for (int p = 0; p < kPointsPerChange; ++p)
                        {
                            const double phase = (double) (b * kPointsPerChange + p) / 37.0;
                            changes.push_back ({ row (id), p * (n - 1) / (kPointsPerChange - 1), 0.5 + 0.4 * std::sin (phase) });
                        }
                    break;
                }
                case Scene::steady:
                case Scene::everyType:
                case Scene::limiterOn:
                    break;
            }
            jassert ((int) changes.size() <= kMaxChanges);
        }

        // Selects type on every band, then follows the change until the bands sound again: the
        // units fade to silence, the plug-in's message thread builds the new nodes and makes
        // them ready, and the bands fade in.
        void changeTypeTo (int type)
        {
            changes.clear();
            for (int band = 0; band < 3; ++band)
                changes.push_back ({ row (unitId (band, "fxtype")), 0, type / 22.0 });

            bool wasSilent = false;
            const bool back = testing_support::waitUntil (
                [&] { return wasSilent && ! outputSilent(); },
                [&] {
                    block (true);
                    changes.clear();
                    if (outputSilent())
                    {
                        wasSilent = true;
                        // The timers that build the nodes run on the plug-in's message thread.
                        juce::Thread::sleep (1);
                    }
                });
            if (! back)
            {
                failure = "type " + std::to_string (type) + ": the bands did not sound again";
                return;
            }
            for (int b = 0; b < kBlocksAfterType; ++b)
                block (true);
        }

        bool outputSilent() const
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    if (host.mainOutput (ch)[i] != 0.0f)
                        return false;
            return true;
        }

        void block (bool counted)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    host.mainInput (ch)[i] = kNoiseAmplitude * (2.0f * random.nextFloat() - 1.0f);
            if (auto* side = host.sideChainInput())
                for (int i = 0; i < n; ++i)
                    side[i] = c.sideChainActive ? kNoiseAmplitude * (2.0f * random.nextFloat() - 1.0f) : 0.0f;

            switch (c.play)
            {
                case Play::playing:
                    break;
                case Play::stopped:
                    transport.playing = false;
                    break;
                case Play::tempoChanging:
                    transport.tempo = 90.0 + (double) (blockIndex % 60);
                    break;
            }

            const auto counts = host.process (changes.data(), (int) changes.size(), transport, n);
            changes.clear();
            if (transport.playing)
                transport.position += n;
            ++blockIndex;

            if (! counted)
                return;
            ++countedBlocks;
            if (counts.allocations == 0 && counts.frees == 0)
                return;
            if (blocksWithAllocations++ == 0)
                first = counts;
            total.allocations += counts.allocations;
            total.frees += counts.frees;
        }

        Host& host;
        const Case& c;
        const int n;
        std::vector<Change> changes;
        Transport transport;
        juce::Random random { 37 };
        long long blockIndex = 0;
        int countedBlocks = 0, blocksWithAllocations = 0;
        host::allocations::Counts total, first;
        std::string failure;
    };

    std::unique_ptr<Host> makeHost (host::Kind kind)
    {
        if (kind == host::Kind::vst3)
            return std::make_unique<Vst3Host>();
        return std::make_unique<Vst2Host>();
    }

    void runEveryCase (host::Kind kind, int blockSize)
    {
        if (! host::allocations::canCount())
            GTEST_SKIP() << "a sanitizer build: its runtime owns the allocation functions";

        // One instance through every case, as a host stops and starts processing between them.
        auto h = makeHost (kind);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + ", blocks of " + std::to_string (blockSize));
            if (c.editor && std::getenv ("DISPLAY") == nullptr)
                continue; // the editor needs an X display

            ASSERT_TRUE (h->start (blockSize, c.sideChainActive)) << "the plug-in did not start processing";
            Run run (*h, c, blockSize);
            EXPECT_EQ (run.go(), "") << c.name;
            h->stop();
        }
    }
}

// The counter itself: it sees every allocation function, in this executable and in a library
// loaded after it started, on the counting thread only and during the count only.
TEST (AudioThreadAllocationCounter, SeesEveryFormOnTheCountingThreadOnly)
{
    using namespace host::allocations;
    if (! canCount())
        GTEST_SKIP() << "a sanitizer build: its runtime owns the allocation functions";

    // Called through pointers, so that the compiler can neither elide nor merge the calls.
    static void* (*volatile allocate) (size_t) = std::malloc;
    static void (*volatile release) (void*) = std::free;

    begin();
    release (allocate (8));
    release (nullptr);
    auto c = end();
    EXPECT_EQ (c.allocations, 1);
    EXPECT_EQ (c.frees, 1);
    EXPECT_EQ (c.sizes[0], 8u);

    // Each result goes through a volatile pointer, so that no pair of calls is elided.
    struct alignas (64) Wide
    {
        char bytes[64];
    };
    int* volatile one = nullptr;
    char* volatile many = nullptr;
    Wide* volatile wide = nullptr;
    void* volatile raw = nullptr;
    begin();
    one = new int (3);
    delete one;
    many = new char[24];
    delete[] many;
    wide = new Wide;
    delete wide;
    void* aligned = nullptr;
    EXPECT_EQ (posix_memalign (&aligned, 32, 40), 0);
    raw = aligned;
    raw = std::realloc (raw, 400);
    std::free (raw);
    raw = aligned_alloc (16, 48);
    std::free (raw);
    raw = std::calloc (3, 4);
    std::free (raw);
    c = end();
    EXPECT_EQ (c.allocations, 7);
    EXPECT_EQ (c.frees, 7);

    // Another thread's allocations, and this thread's outside the count, are not counted.
    begin();
    std::thread other ([] { release (allocate (16)); });
    const auto counted = end();
    release (allocate (16));
    other.join();
    EXPECT_LE (counted.allocations, 2); // std::thread's own state, made on this thread
    begin();
    c = end();
    EXPECT_EQ (c.allocations, 0);

    // What other libraries allocate is counted as well: the C library's strdup, found as a
    // library's symbols are found after loading it, allocates through malloc.
    auto* libc = dlopen ("libc.so.6", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (libc, nullptr);
    auto* duplicate = reinterpret_cast<char* (*) (const char*)> (dlsym (libc, "strdup"));
    ASSERT_NE (duplicate, nullptr);
    begin();
    release (duplicate ("counted"));
    c = end();
    dlclose (libc);
    EXPECT_EQ (c.allocations, 1);
    EXPECT_EQ (c.frees, 1);
}

// A plug-in's audio thread reaches its message thread through the framework's message queue:
// parameter changes the host delivers there reach the editor's controls as AsyncUpdater posts.
// A post allocates nothing, also into a queue that has just drained (this executable's copy of
// the framework is the plug-ins' patched copy).
TEST (AudioThreadMessages, APostFromAnotherThreadAllocatesNothing)
{
    using namespace host::allocations;
    if (! canCount())
        GTEST_SKIP() << "a sanitizer build: its runtime owns the allocation functions";

    struct Updater final : juce::AsyncUpdater
    {
        ~Updater() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { ++calls; }
        std::atomic<int> calls { 0 };
    } updater;

    for (int round = 1; round <= 3; ++round)
    {
        Counts counts;
        std::thread audio ([&] {
            begin();
            updater.triggerAsyncUpdate();
            counts = end();
        });
        audio.join();
        EXPECT_EQ (counts.allocations, 0) << "round " << round;
        EXPECT_EQ (counts.frees, 0) << "round " << round;

        // Delivered, and the queue drained again.
        ASSERT_TRUE (testing_support::pumpUntil ([&] { return updater.calls == round; })) << "round " << round;
    }
}

// The editor's controls cancel their pending update when they take a value at once on the
// message thread (a host's UI thread setting a parameter), while the audio thread triggers it
// again with each change it delivers. However often that happens before the message thread
// dispatches, the update's one message waits in the queue once, delivers the update once, and
// the audio thread's trigger allocates nothing (copies of it would outgrow the queue's room).
TEST (AudioThreadMessages, AnUpdateCancelledAndTriggeredAgainWaitsInTheQueueOnce)
{
    using namespace host::allocations;
    if (! canCount())
        GTEST_SKIP() << "a sanitizer build: its runtime owns the allocation functions";
    constexpr int rounds = 3000; // more than the queue keeps room for

    struct Updater final : juce::AsyncUpdater
    {
        ~Updater() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { ++calls; }
        std::atomic<int> calls { 0 };
    } updater;

    Counts counts;
    std::mutex turnLock;
    std::condition_variable turnChanged;
    int audioTurn = 0, done = 0;
    std::thread audio ([&] {
        for (int round = 1; round <= rounds; ++round)
        {
            std::unique_lock<std::mutex> guard (turnLock);
            turnChanged.wait (guard, [&] { return audioTurn == round; });
            begin();
            updater.triggerAsyncUpdate();
            const auto c = end();
            counts.allocations += c.allocations;
            counts.frees += c.frees;
            done = round;
            turnChanged.notify_all();
        }
    });
    for (int round = 1; round <= rounds; ++round)
    {
        updater.cancelPendingUpdate();
        std::unique_lock<std::mutex> guard (turnLock);
        audioTurn = round;
        turnChanged.notify_all();
        turnChanged.wait (guard, [&] { return done == round; });
    }
    audio.join();
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);

    ASSERT_TRUE (testing_support::pumpUntil ([&] { return updater.calls > 0; }));
    EXPECT_TRUE (testing_support::drainMessages());
    EXPECT_EQ (updater.calls.load(), 1);
}

class AudioThreadAllocationHost : public host::BothFormats
{};
MBFX_INSTANTIATE_BOTH_FORMATS (AudioThreadAllocationHost);

TEST_P (AudioThreadAllocationHost, NoProcessCallAllocatesInBlocksOf32) { audio_thread_allocations::runEveryCase (GetParam(), 32); }

TEST_P (AudioThreadAllocationHost, NoProcessCallAllocatesInBlocksOf512) { audio_thread_allocations::runEveryCase (GetParam(), 512); }
