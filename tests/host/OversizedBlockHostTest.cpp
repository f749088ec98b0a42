#include "AllocationCounter.h"
#include "ExpectedParameters.h"
#include "NativeVst3Host.h"
#include "PluginHost.h"
#include "Vst3ParameterChanges.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

// A VST3 host that sends a block longer than the maximum it declared in setupProcessing breaks
// the format's rules, and the plug-in's buffers are made for the declared size. Such a block is
// taken as the same audio in blocks of the declared size would be: each parameter change at its
// sample, the transport moving on; nothing is written outside a buffer and nothing is allocated.
// Two instances are fed the same stream, one in the long blocks, the other with each long block
// cut into blocks of the declared size (the last one shorter), and must give the same output.
namespace oversized_blocks
{
    using namespace Steinberg;
    using host::native::ParamChanges;

    constexpr double kSampleRate = 48000.0;
    constexpr double kTempo = 120.0;
    constexpr int kLongBlocks = 6;
    constexpr float kNoiseAmplitude = 0.25f;

    // The row of the host's own bypass (the wrapper's "Bypass" parameter).
    constexpr int kHostBypassRow = -1;

    // A parameter change at a sample of the stream: the parameter's row in the published list
    // (or kHostBypassRow) and its normalised value.
    struct Change
    {
        int row;
        long long at;
        double value;
    };

    // One instance driven through the SDK interfaces: stereo main input, mono side-chain, stereo
    // main output, the host's buffers as long as its longest block.
    class Instance
    {
    public:
        explicit Instance (host::native::Vst3Module& module)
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

            // The plug-in's parameters come first, in the published order; the host's bypass
            // is the one flagged as such.
            for (int32 i = 0; i < controller->getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};
                if (controller->getParameterInfo (i, info) != kResultOk)
                    continue;
                if (i < (int32) expected::allRows().size())
                    paramIds.push_back (info.id);
                if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
                    bypassId = info.id;
            }
        }

        ~Instance()
        {
            if (processing)
            {
                processor->setProcessing (false);
                component->setActive (false);
            }
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->disconnect (controllerPoint);
                controllerPoint->disconnect (componentPoint);
            }
            for (FUnknown* part : std::initializer_list<FUnknown*> { componentPoint, controllerPoint, processor })
                if (part != nullptr)
                    part->release();
            for (IPluginBase* part : std::initializer_list<IPluginBase*> { controller, component })
                if (part != nullptr)
                {
                    part->terminate();
                    part->release();
                }
        }

        // The settings through the controller (rows of the published list and their normalised
        // values), then setupProcessing with blocks of up to declaredBlock and buffers of
        // bufferLength. An effect type set before processing starts has its node built when the
        // plug-in is prepared, at once.
        bool start (const std::vector<std::pair<int, double>>& settings, int declaredBlock, int bufferLength)
        {
            if (processor == nullptr || paramIds.size() != expected::allRows().size() || bypassId == Vst::kNoParamId)
                return false;
            for (const auto& [r, value] : settings)
                if (controller->setParamNormalized (paramIds[(size_t) r], value) != kResultOk)
                    return false;
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, declaredBlock, kSampleRate };
            if (processor->setupProcessing (setup) != kResultOk)
                return false;
            if (component->getBusCount (Vst::kAudio, Vst::kInput) != 2 || component->getBusCount (Vst::kAudio, Vst::kOutput) != 1)
                return false;
            component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
            component->activateBus (Vst::kAudio, Vst::kInput, 1, true);
            component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

            channels.assign (5, std::vector<float> ((size_t) bufferLength, 0.0f));
            inputPointers = { channels[0].data(), channels[1].data() };
            sideChainPointers = { channels[2].data() };
            outputPointers = { channels[3].data(), channels[4].data() };
            inputBuses[0].numChannels = 2;
            inputBuses[0].channelBuffers32 = inputPointers.data();
            inputBuses[1].numChannels = 1;
            inputBuses[1].channelBuffers32 = sideChainPointers.data();
            outputBuses[0].numChannels = 2;
            outputBuses[0].channelBuffers32 = outputPointers.data();

            if (component->setActive (true) != kResultOk)
                return false;
            processor->setProcessing (true);
            processing = true;
            return true;
        }

        // The block of the stream's samples [at, at + n): the input from the streams, the
        // changes that fall into it, the transport at its first sample; the output into out.
        host::allocations::Counts process (const std::vector<float>* in, const std::vector<Change>& changes, long long at,
                                           int n, std::vector<float>* out)
        {
            for (size_t ch = 0; ch < 3; ++ch)
                std::copy (in[ch].begin() + at, in[ch].begin() + at + n, channels[ch].begin());

            inputChanges.clear();
            for (const auto& c : changes)
                if (c.at >= at && c.at < at + n)
                    inputChanges.add (c.row == kHostBypassRow ? bypassId : paramIds[(size_t) c.row], (int32) (c.at - at), c.value);
            outputChanges.clear();

            context = {};
            context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kTimeSigValid
                            | Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kBarPositionValid
                            | Vst::ProcessContext::kContTimeValid;
            context.sampleRate = kSampleRate;
            context.projectTimeSamples = at;
            context.continousTimeSamples = at;
            context.tempo = kTempo;
            context.projectTimeMusic = (double) at / kSampleRate * kTempo / 60.0;
            context.barPositionMusic = std::floor (context.projectTimeMusic / 4.0) * 4.0;
            context.timeSigNumerator = 4;
            context.timeSigDenominator = 4;

            Vst::ProcessData data;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = n;
            data.numInputs = 2;
            data.numOutputs = 1;
            data.inputs = inputBuses.data();
            data.outputs = outputBuses.data();
            data.inputParameterChanges = &inputChanges;
            data.outputParameterChanges = &outputChanges;
            data.processContext = &context;

            host::allocations::begin();
            const auto result = processor->process (data);
            const auto counts = host::allocations::end();
            EXPECT_EQ (result, kResultOk);

            for (size_t ch = 0; ch < 2; ++ch)
                std::copy (channels[3 + ch].begin(), channels[3 + ch].begin() + n, out[ch].begin() + at);
            return counts;
        }

    private:
        Vst::IComponent* component = nullptr;
        Vst::IAudioProcessor* processor = nullptr;
        Vst::IEditController* controller = nullptr;
        Vst::IConnectionPoint* componentPoint = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;
        std::vector<Vst::ParamID> paramIds;
        Vst::ParamID bypassId = Vst::kNoParamId;
        bool processing = false;

        std::vector<std::vector<float>> channels;
        std::vector<float*> inputPointers, sideChainPointers, outputPointers;
        std::array<Vst::AudioBusBuffers, 2> inputBuses {};
        std::array<Vst::AudioBusBuffers, 1> outputBuses {};
        ParamChanges inputChanges, outputChanges;
        Vst::ProcessContext context {};
    };

    int row (const char* id)
    {
        const auto rows = expected::allRows();
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].id == id)
                return (int) r;
        ADD_FAILURE() << "no parameter " << id;
        return 0;
    }

    // The state-variable filters of the low and mid bands' units have their cutoffs (knob 2)
    // moved: the low one by LFO 1, synced to the transport (so the output follows the
    // transport's position), the mid one by envelope follower 1, listening to the side-chain.
    std::vector<std::pair<int, double>> settings()
    {
        constexpr double svf = 6.0 / 22.0, lfo1 = 1.0 / 10.0, envelope1 = 5.0 / 10.0;
        return {
            { row ("low_unit1_fxtype"), svf },
            { row ("low_unit1_modsrc21"), lfo1 },
            { row ("low_unit1_moddep21"), 0.95 },
            { row ("lfo_unit1_sync"), 1.0 },
            { row ("mid_unit1_fxtype"), svf },
            { row ("mid_unit1_modsrc21"), envelope1 },
            { row ("mid_unit1_moddep21"), 0.9 },
            { row ("env_unit1_sc"), 1.0 },
        };
    }

    // The stream's parameter changes, for long blocks of `length` with pieces of `declared`:
    // inside pieces that are not the first, the master output level (two points in one block,
    // the later one inside the last piece) and the host's bypass on and off.
    std::vector<Change> changesFor (int declared, int length)
    {
        const auto block = [length] (int b) { return (long long) b * length; };
        const int inSecondPiece = declared + (length - declared) / 2;
        return {
            { row ("master_bandctrl_out"), block (1) + inSecondPiece, 0.35 },
            { row ("master_bandctrl_out"), block (2) + 3, 0.6 },
            { row ("master_bandctrl_out"), block (2) + length - 2, 0.45 },
            { kHostBypassRow, block (3) + inSecondPiece, 1.0 },
            { kHostBypassRow, block (4) + length - 1, 0.0 },
        };
    }

    struct Case
    {
        int declared;
        int length;
    };

    class OversizedVst3Block : public ::testing::TestWithParam<Case>
    {};

    TEST_P (OversizedVst3Block, IsTakenAsTheSameAudioInBlocksOfTheDeclaredSize)
    {
        const auto c = GetParam();
        const long long total = (long long) kLongBlocks * c.length;

        host::native::Vst3Module module (host::pluginPath (host::Kind::vst3).toStdString());
        ASSERT_TRUE (module.isLoaded());
        Instance reference (module), oversized (module);
        ASSERT_TRUE (reference.start (settings(), c.declared, c.declared)) << "the plug-in did not start processing";
        ASSERT_TRUE (oversized.start (settings(), c.declared, c.length)) << "the plug-in did not start processing";

        // Noise on both main channels and the side-chain.
        std::vector<float> in[3], outReference[2], outOversized[2];
        juce::Random random (29);
        for (auto& channel : in)
        {
            channel.resize ((size_t) total);
            for (auto& x : channel)
                x = kNoiseAmplitude * (2.0f * random.nextFloat() - 1.0f);
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            outReference[ch].assign ((size_t) total, 0.0f);
            outOversized[ch].assign ((size_t) total, 0.0f);
        }
        const auto changes = changesFor (c.declared, c.length);

        // Each long block cut into blocks of the declared size, the last one shorter.
        for (int b = 0; b < kLongBlocks; ++b)
            for (int start = 0; start < c.length; start += c.declared)
                reference.process (in, changes, (long long) b * c.length + start, std::min (c.declared, c.length - start), outReference);

        // Counted outside sanitizer builds only (AllocationCounter.h).
        host::allocations::Counts allocated;
        for (int b = 0; b < kLongBlocks; ++b)
        {
            const auto counts = oversized.process (in, changes, (long long) b * c.length, c.length, outOversized);
            allocated.allocations += counts.allocations, allocated.frees += counts.frees;
        }
        EXPECT_EQ (allocated.allocations, 0) << "allocations in the process calls";
        EXPECT_EQ (allocated.frees, 0) << "frees in the process calls";

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto peak = *std::max_element (outReference[ch].begin(), outReference[ch].end());
            EXPECT_GT (peak, 0.01f) << "channel " << ch << ": the reference is silent";

            long long firstDifference = -1, firstNotFinite = -1;
            for (long long i = 0; i < total; ++i)
            {
                const auto x = outOversized[ch][(size_t) i];
                if (firstNotFinite < 0 && ! std::isfinite (x))
                    firstNotFinite = i;
                if (firstDifference < 0 && x != outReference[ch][(size_t) i])
                    firstDifference = i;
            }
            EXPECT_EQ (firstNotFinite, -1) << "channel " << ch;
            EXPECT_EQ (firstDifference, -1) << "channel " << ch << ": "
                                            << (firstDifference < 0 ? 0.0f : outOversized[ch][(size_t) firstDifference])
                                            << " against "
                                            << (firstDifference < 0 ? 0.0f : outReference[ch][(size_t) firstDifference]);
        }
    }

    INSTANTIATE_TEST_SUITE_P (Lengths, OversizedVst3Block,
                              ::testing::Values (Case { 256, 257 }, Case { 256, 512 }, Case { 256, 4096 }, Case { 512, 513 },
                                                 Case { 512, 1024 }, Case { 512, 4096 }),
                              [] (const ::testing::TestParamInfo<Case>& p) {
                                  return "Declared" + std::to_string (p.param.declared) + "Blocks" + std::to_string (p.param.length);
                              });
}
