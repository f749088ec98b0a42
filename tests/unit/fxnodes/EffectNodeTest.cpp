/*
 * Exercises the processing frame shared by every effect node: unprepared and pass-through
 * behaviour, the factory, the rules for reading a knob together with its modulation lane, the gain
 * and level laws, and how the frame clips, scales, fades and gains a block. FrameProbe sets its
 * frame from outside and records what its two steps receive. ClockNode exposes the LFO phase clock
 * so rate and tempo handling can be read directly. runBlock drives a single process call with
 * zeroed lanes and every lane inactive, so only the frame and the node's own steps touch the
 * audio.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "NodeTestHarness.h"
#include "fxnodes/PassThroughNode.h"
#include "fxnodes/EffectNodeFactory.h"
#include "fxnodes/EffectNode.h"
#include "fxnodes/modulation/LfoNodeBase.h"

using namespace mbfx::nodes;

namespace
{
    // A lanes block of 6 channels x n samples with lane k (0-based) set from the given samples.
    struct Lanes
    {
        // Cleared so any lane or sample not set reads as 0, which the knob-with-lane cases rely
        // on.
        explicit Lanes (int n) : buffer (6, n) { buffer.clear(); }

        // Writes from index 0 onwards; the rest of the lane keeps its zero.
        void set (int lane, std::initializer_list<float> samples)
        {
            int i = 0;
            for (float s : samples)
                buffer.setSample (lane, i++, s);
        }

        juce::dsp::AudioBlock<float> block() { return juce::dsp::AudioBlock<float> (buffer); }

        juce::AudioBuffer<float> buffer;
    };

    // FrameProbe ignores the 512-sample block size here and takes its capacity from its
    // constructor instead.
    const juce::dsp::ProcessSpec spec48k { 48000.0, 512, 2 };

    // A node whose frame is set from outside and whose two steps record what they saw; its
    // samples step multiplies the block by 10. With `fades` its fade-in runs over 4 samples, with
    // `gained` its output gain is 0.5.
    struct FrameProbe : EffectNode
    {
        using Frame = EffectNode::Frame;

        // The capacity is stored and only reaches maxBlock in prepare. Fade and gain are hooked
        // into the frame only when asked; otherwise their pointers stay null and the frame runs
        // without those stages.
        FrameProbe (Frame f, int capacity, bool fades = false, bool gained = false)
            : preparedCapacity (capacity)
        {
            frame = f;
            frame.fadeIn = fades ? &fade : nullptr;
            frame.outputGain = gained ? &gain : nullptr;
        }

        // maxBlock is the capacity the frame clips each block to. The fade ramps from 0 to 1 in 4
        // steps, while the gain holds 0.5 with no ramp.
        void prepare (const juce::dsp::ProcessSpec& s) override
        {
            spec = s;
            maxBlock = preparedCapacity;
            fade.reset (4);
            fade.setCurrentAndTargetValue (0.0f);
            fade.setTargetValue (1.0f);
            gain.reset (0);
            gain.setCurrentAndTargetValue (0.5f);
        }

        // Counts calls and keeps the sample count, so a test can see whether the frame ran this
        // step and with what length.
        void updateParameters (const juce::dsp::AudioBlock<float>&, const FxNodeParams&, const bool[5], int n) override
        {
            ++updates;
            updatedSamples = n;
        }

        // Records the count and the first sample as the node receives it, after any input scaling.
        // Multiplying by 10 then marks every sample that passed through this step.
        void processSamples (const juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>&,
                             const bool[5], int n) override
        {
            processedSamples = n;
            seenFirstSample = block.getSample (0, 0);
            block.multiplyBy (10.0f);
        }

        const int preparedCapacity;
        // -1 means the step was never called.
        int updates = 0, updatedSamples = -1, processedSamples = -1;
        float seenFirstSample = 0.0f;
        juce::SmoothedValue<float> fade, gain;
    };

    // A node with the phase clock of the modulation family and nothing else.
    struct ClockNode : modulation::LfoNodeBase
    {
        ClockNode() : LfoNodeBase (1.0f, 1.0f) {}
        // The spec is stored before prepareClock so the clock and the block capacity take this
        // rate and block size.
        void prepare (const juce::dsp::ProcessSpec& s) override
        {
            spec = s;
            prepareClock();
        }
        // Exposes maxBlock, which prepareClock sets from the spec's block size.
        int blockCapacity() const { return maxBlock; }
        using LfoNodeBase::setClockRateFromPosition;
    };

    // numSamples may differ from the buffer's length, so the tests can check how the frame clips
    // the count. Lanes are as long as the buffer and stay zero.
    void runBlock (EffectNode& node, juce::AudioBuffer<float>& buffer, int numSamples)
    {
        Lanes lanes (buffer.getNumSamples());
        FxNodeParams params;
        const bool active[5] = {};
        juce::dsp::AudioBlock<float> block (buffer);
        juce::dsp::ProcessContextReplacing<float> context (block);
        node.process (context, lanes.block(), params, active, numSamples);
    }

    // All ones, so each scale factor can be read directly off the output samples.
    juce::AudioBuffer<float> ones (int channels, int n)
    {
        juce::AudioBuffer<float> b (channels, n);
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), 1.0f, n);
        return b;
    }
}

TEST (FxNodeBase, ConstructorDefaults)
{
    EffectNode node;

    // These spec values stand until a prepare stores another one.
    EXPECT_EQ (node.spec.sampleRate, 10000.0);
    EXPECT_EQ (node.spec.maximumBlockSize, 10u);
    EXPECT_EQ (node.spec.numChannels, 2u);
    EXPECT_EQ (node.bpm, 120.0f);
    EXPECT_TRUE (node.coefficientsPending);
    EXPECT_EQ (node.transport, nullptr);

    // Unprepared, the node leaves every block alone.
    auto buffer = ones (2, 16);
    runBlock (node, buffer, 16);
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);
    EXPECT_EQ (buffer.getSample (1, 15), 1.0f);
}

TEST (FxNodeBase, PassThroughNodeDoesNothingEvenBeforePrepare)
{
    PassThroughNode node;
    auto input = nodetest::whiteNoise (64, 1.0f, 7);
    auto buffer = input;
    Lanes lanes (64);
    // Lane 0, every knob and every active flag are set, so any leak of modulation or parameters
    // into the audio would show.
    lanes.set (0, { 1.0f, 1.0f });
    FxNodeParams params;
    params.knob (0) = 1.0f;
    const bool active[5] = { true, true, true, true, true };

    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::ProcessContextReplacing<float> context (block);
    node.reset();
    node.process (context, lanes.block(), params, active, 64);
    // Neither the immediate parameter set nor the tempo change may alter the audio. The tempo is
    // still stored, as the 90 bpm check below shows.
    node.setParametersNow ({ 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f });
    node.setLfoTempo (90.0f);
    node.process (context, lanes.block(), params, active, 64);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));

    // Its prepare stores nothing either: the node keeps the base's defaults.
    node.prepare (spec48k);
    // The 48 kHz passed to prepare is not stored; the base's 10 kHz remains.
    EXPECT_EQ (node.spec.sampleRate, 10000.0);
    EXPECT_EQ (node.bpm, 90.0f);
    node.process (context, lanes.block(), params, active, 64);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));
}

TEST (FxNodeBase, FactoryBuildsEveryTypeAndPassThroughForUnknownTypes)
{
    // Every index below numEffectTypes must yield a node.
    for (int type = 0; type < numEffectTypes; ++type)
        EXPECT_NE (createEffectNode (effectTypeOf (type)), nullptr) << "type " << type;

    // Out-of-range indices, including both int extremes, must yield a pass-through node. Type 0 is
    // expected to be the pass-through as well.
    for (int type : { 0, -1, 23, 1000, INT_MIN, INT_MAX })
    {
        auto node = createEffectNode (effectTypeOf (type));
        EXPECT_NE (dynamic_cast<PassThroughNode*> (node.get()), nullptr) << "type " << type;
    }
}

//==============================================================================
TEST (FxNodeBase, KnobWithLaneReadRules)
{
    // Each case writes its samples into lane 2, sets lane 2 active or not, and reads n samples
    // within the bounds low..high.
    struct Case
    {
        const char* what;
        float knob;
        bool active;
        std::initializer_list<float> lane;
        int n;
        float low, high, expected;
    };

    // Worked cases: 0.3 plus the block maximum 0.2 gives 0.5; 0.5 plus -0.1 gives 0.4; with n = 2
    // the 0.9 at index 2 is ignored, so 0.2 + 0.1 = 0.3. An inactive lane returns the knob as
    // given, without clamping.
    const Case cases[] = {
        { "inactive lane leaves 0 unclamped", 0.0f, false, { 0.5f, 0.5f }, 2, 0.0001f, 0.9999f, 0.0f },
        { "inactive lane leaves 1 unclamped", 1.0f, false, { -0.5f }, 1, 0.0001f, 0.9999f, 1.0f },
        { "inactive lane ignores stale lane samples", 0.3f, false, { 0.6f, 0.6f }, 2, 0.0001f, 0.9999f, 0.3f },
        { "active zero lane clamps 0 up", 0.0f, true, { 0.0f, 0.0f }, 2, 0.0001f, 0.9999f, 0.0001f },
        { "active zero lane clamps 1 down", 1.0f, true, { 0.0f, 0.0f }, 2, 0.0001f, 0.9999f, 0.9999f },
        { "maximum of the block is added", 0.3f, true, { -0.5f, 0.2f, -1.0f }, 3, 0.0001f, 0.9999f, 0.5f },
        { "negative maximum lowers the knob", 0.5f, true, { -0.9f, -0.1f, -0.9f }, 3, 0.0001f, 0.9999f, 0.4f },
        { "sum beyond the bound is clamped", 0.8f, true, { 0.5f }, 1, 0.0001f, 0.9999f, 0.9999f },
        { "other bounds of a node", 0.0f, true, { -1.0f }, 1, 0.00001f, 0.999999f, 0.00001f },
        { "samples after the block do not count", 0.2f, true, { 0.1f, 0.1f, 0.9f }, 2, 0.0f, 1.0f, 0.3f },
    };

    for (const auto& c : cases)
    {
        // Lane 2 is used so that a read from the wrong lane would see zeros.
        Lanes lanes (8);
        lanes.set (2, c.lane);
        bool active[5] = { false, false, false, false, false };
        active[2] = c.active;

        const float v = EffectNode::readKnobWithLane (c.knob, lanes.block(), active, 2, c.n, c.low, c.high);
        EXPECT_FLOAT_EQ (v, c.expected) << c.what;
    }
}

TEST (FxNodeBase, KnobWithLaneReadsTheKnobsOwnLaneFromParams)
{
    // Lane 0 holds 0.9, but it is inactive, so knob 0 must come back as its own 0.05.
    Lanes lanes (4);
    lanes.set (0, { 0.9f });
    lanes.set (3, { 0.25f, -0.5f });
    FxNodeParams params;
    params.knob (0) = 0.05f;
    params.knob (3) = 0.5f;
    const bool active[5] = { false, false, false, true, false };

    // Knob 3 reads lane 3: 0.5 plus the maximum of {0.25, -0.5, 0, 0}, which is 0.25, gives 0.75.
    EXPECT_FLOAT_EQ (EffectNode::readKnobWithLane (params, lanes.block(), active, 3, 4, 0.0001f, 0.9999f), 0.75f);
    EXPECT_FLOAT_EQ (EffectNode::readKnobWithLane (params, lanes.block(), active, 0, 4, 0.0001f, 0.9999f), 0.05f);
}

TEST (FxNodeBase, KnobWithLaneTurnsAnInvalidLaneIntoTheLowerBound)
{
    Lanes lanes (2);
    lanes.set (1, { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN() });
    const bool active[5] = { true, true, true, true, true };

    // A NaN lane does not propagate: the result is the lower bound, even with the knob at 0.5.
    EXPECT_EQ (EffectNode::readKnobWithLane (0.5f, lanes.block(), active, 1, 2, 0.0001f, 0.9999f), 0.0001f);
}

TEST (FxNodeBase, GainAndLevelLawsWithSilenceFloor)
{
    // The gain knob runs from 0 to +12 dB, linear in dB, so 0.5 gives +6 dB, about 1.995. The
    // level knob runs from -12 dB to 0 dB.
    EXPECT_FLOAT_EQ (EffectNode::gainKnobToLinear (0.0f), 1.0f);
    EXPECT_NEAR (EffectNode::gainKnobToLinear (0.5f), std::pow (10.0, 6.0 / 20.0), 1e-5);
    EXPECT_NEAR (EffectNode::gainKnobToLinear (1.0f), std::pow (10.0, 12.0 / 20.0), 1e-5);

    EXPECT_NEAR (EffectNode::levelKnobToLinear (0.0f), std::pow (10.0, -12.0 / 20.0), 1e-6);
    EXPECT_NEAR (EffectNode::levelKnobToLinear (0.5f), std::pow (10.0, -6.0 / 20.0), 1e-6);
    EXPECT_FLOAT_EQ (EffectNode::levelKnobToLinear (1.0f), 1.0f);

    // Silent at -100 dB and below.
    EXPECT_EQ (EffectNode::gainKnobToLinear (-100.0f / 12.0f), 0.0f);
    // On the level law, knob -8 is -12 + 12 x -8 = -108 dB, which is silent, while -7 is -96 dB
    // and still audible. On the gain law, -100/12 is exactly -100 dB.
    EXPECT_EQ (EffectNode::levelKnobToLinear (-8.0f), 0.0f);
    EXPECT_GT (EffectNode::levelKnobToLinear (-7.0f), 0.0f);
}

//==============================================================================
TEST (FxNodeBase, FrameTakesTheBlockOnlyAfterPrepareAndAtMostItsCapacity)
{
    struct Case
    {
        const char* what;
        bool prepare;
        int capacity;
        int ioSamples, numSamples;
        int expected;
    };
    // A capacity of 16 clips a 32-sample block to 16. A count of 32 on a 20-sample context gives
    // 20. Zero or negative counts process nothing.
    const Case cases[] = {
        { "unprepared", false, 64, 32, 32, 0 },
        { "within the capacity", true, 64, 32, 32, 32 },
        { "block longer than the capacity", true, 16, 32, 32, 16 },
        { "count beyond the context's block", true, 64, 20, 32, 20 },
        { "no samples", true, 64, 32, 0, 0 },
        { "negative count", true, 64, 32, -5, 0 },
    };

    for (const auto& c : cases)
    {
        FrameProbe node ({}, c.capacity);
        if (c.prepare)
            node.prepare (spec48k);

        auto buffer = ones (2, c.ioSamples);
        runBlock (node, buffer, c.numSamples);

        // Both steps run once, and only when some samples are processed.
        EXPECT_EQ (node.updates, c.expected > 0 ? 1 : 0) << c.what;
        if (c.expected > 0)
        {
            EXPECT_EQ (node.updatedSamples, c.expected) << c.what;
            EXPECT_EQ (node.processedSamples, c.expected) << c.what;
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.ioSamples; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), i < c.expected ? 10.0f : 1.0f) << c.what << ", sample " << i;
    }
}

TEST (FxNodeBase, FrameScalesFadesAndAppliesTheOutputGainAroundTheNodesSamples)
{
    FrameProbe::Frame frame;
    frame.inputScale = 0.25f;
    frame.outputScale = 4.0f;
    FrameProbe node (frame, 64);
    node.prepare (spec48k);

    auto buffer = ones (2, 8);
    runBlock (node, buffer, 8);
    // The node sees 0.25, so inputScale is applied before processSamples runs.
    EXPECT_EQ (node.seenFirstSample, 0.25f);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ (buffer.getSample (1, i), 10.0f) << i; // 1 x 0.25 x 10 x 4

    // Fade-in over 4 steps, one per sample, then the output gain of 0.5.
    FrameProbe faded (frame, 64, true, true);
    faded.prepare (spec48k);

    buffer = ones (2, 8);
    runBlock (faded, buffer, 8);
    // SmoothedValue steps 0.25, 0.5, 0.75, 1. Sample 0 is 0.25 x 0.25 x 10 x 4 x 0.5 = 1.25, and
    // from sample 3 onwards every sample is 5.
    const float expected[8] = { 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    for (int i = 0; i < 8; ++i)
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), expected[i] * 0.25f * 10.0f * 4.0f * 0.5f) << i;
}

TEST (FxNodeBase, FrameLeavesBlocksWithTooFewChannelsAlone)
{
    FrameProbe::Frame frame;
    // A mono block is below minChannels, so neither step runs and its samples stay 1.
    frame.minChannels = 2;
    FrameProbe node (frame, 64);
    node.prepare (spec48k);

    auto mono = ones (1, 16);
    runBlock (node, mono, 16);
    EXPECT_EQ (node.updates, 0);
    EXPECT_EQ (mono.getSample (0, 3), 1.0f);

    auto stereo = ones (2, 16);
    runBlock (node, stereo, 16);
    EXPECT_EQ (node.updates, 1);
    EXPECT_EQ (stereo.getSample (0, 3), 10.0f);
}

TEST (FxNodeBase, ClockRateFromAPositionIsLogarithmicAndSetAtOnce)
{
    ClockNode node;
    node.prepare (spec48k);

    // The rate is logarithmic in position: 0.5 between 0.1 and 10 is their geometric mean, 1. It
    // is applied with no smoothing ramp.
    node.setClockRateFromPosition (0.5f, 0.1f, 10.0f);
    EXPECT_NEAR (node.getClock().rate.getCurrentValue(), 1.0, 1e-5);
    EXPECT_FALSE (node.getClock().rate.isSmoothing());

    node.setClockRateFromPosition (0.0f, 0.05f, 10.0f);
    EXPECT_NEAR (node.getClock().rate.getCurrentValue(), 0.05, 1e-6);
    node.setClockRateFromPosition (1.0f, 0.05f, 10.0f);
    EXPECT_NEAR (node.getClock().rate.getTargetValue(), 10.0, 1e-4);
}

//==============================================================================
TEST (FxNodeBase, TempoHandOverLimitsOnlyTheClockTo10Bpm)
{
    ClockNode node;
    node.prepare (spec48k);
    EXPECT_EQ (node.getClock().bpm, 120.0f);
    // 48000 x 60 / 120 = 24000 samples per beat.
    EXPECT_EQ (node.getClock().samplesPerBeat, 24000.0f);

    // The node keeps the raw 5 bpm, but the clock is held at 10 bpm, giving 288000 samples per
    // beat.
    node.setLfoTempo (5.0f);
    EXPECT_EQ (node.bpm, 5.0f);
    EXPECT_EQ (node.getClock().bpm, 10.0f);
    EXPECT_FLOAT_EQ (node.getClock().samplesPerBeat, 48000.0f * 60.0f / 10.0f);

    node.setLfoTempo (140.0f);
    EXPECT_EQ (node.bpm, 140.0f);
    EXPECT_EQ (node.getClock().bpm, 140.0f);
    EXPECT_FLOAT_EQ (node.getClock().samplesPerBeat, 48000.0f * 60.0f / 140.0f);

    // A NaN tempo also leaves the clock at its 10 bpm floor.
    node.setLfoTempo (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (node.getClock().bpm, 10.0f);
}

TEST (FxNodeBase, TempoHandOverWithoutClockOnlyStoresTheTempo)
{
    EffectNode node;
    node.setLfoTempo (5.0f);
    EXPECT_EQ (node.bpm, 5.0f);
}

TEST (FxNodeBase, LfoClockIsPreparedWithTheNodesSpecAndSizesTheModulationBlock)
{
    ClockNode node;
    // The clock takes the 96 kHz rate, and the 300-sample block size becomes maxBlock. A later
    // block size of 0 gives a capacity of 0.
    node.prepare ({ 96000.0, 300, 2 });

    EXPECT_TRUE (node.getClock().prepared);
    EXPECT_EQ (node.getClock().sampleRate, 96000.0f);
    EXPECT_FLOAT_EQ (node.getClock().rate.getCurrentValue(), 0.1f);
    EXPECT_EQ (node.blockCapacity(), 300);

    node.prepare ({ 96000.0, 0, 2 });
    EXPECT_EQ (node.blockCapacity(), 0);
}

namespace testing_support
{
    // Counts the heap allocations made on this thread inside f (tests/unit/shell).
    long countAllocations (const std::function<void()>& f);
}

// Through the shared frame every type leaves an unprepared block alone, and copes with a block
// longer than its prepared length (a node with block-sized buffers takes what fits, one without
// them the whole block) without allocating.
TEST (FxNodeBase, EveryTypeCopesWithBlocksLongerThanPreparedWithoutAllocating)
{
    // Buffers and lanes are 100 samples long, while the node is prepared for 64.
    constexpr int prepared = 64, longer = 100;

    for (int type = 0; type < numEffectTypes; ++type)
    {
        SCOPED_TRACE (testing::Message() << "type " << type);
        auto node = createEffectNode (effectTypeOf (type));
        Lanes lanes (longer);
        lanes.set (0, { 0.5f, -0.5f });
        FxNodeParams params;
        params.knob (0) = 0.7f;
        params.knob (1) = 0.3f;
        params.knob (2) = 0.6f;
        params.knob (3) = 0.4f;
        // Lanes 0 and 2 are active, so modulated reads are exercised as well.
        const bool active[5] = { true, false, true, false, false };

        // Counts heap allocations during the process call only, not during block setup.
        auto run = [&] (juce::AudioBuffer<float>& buffer, int numSamples) {
            juce::dsp::AudioBlock<float> block (buffer);
            juce::dsp::ProcessContextReplacing<float> context (block);
            return testing_support::countAllocations ([&] { node->process (context, lanes.block(), params, active, numSamples); });
        };

        // A different noise seed for each type.
        const auto input = nodetest::whiteNoise (longer, 0.5f, type + 1);

        auto unprepared = input;
        // Before prepare, even a 64-sample count must leave all 100 samples unchanged and allocate
        // nothing.
        EXPECT_EQ (run (unprepared, prepared), 0);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < longer; ++i)
                ASSERT_EQ (unprepared.getSample (ch, i), input.getSample (ch, i)) << "unprepared, sample " << i;

        node->prepare ({ 48000.0, (juce::uint32) prepared, 2 });
        node->reset();

        for (int round = 0; round < 3; ++round)
        {
            auto buffer = input;
            // Rounds 0 and 2 process the prepared 64 samples and round 1 the full 100, so round 2
            // shows the node is still sound after an oversized block.
            const int n = round == 1 ? longer : prepared;
            EXPECT_EQ (run (buffer, n), 0) << "round " << round;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < longer; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "round " << round << ", sample " << i;

            // A block of the prepared length is the node's alone: nothing beyond it is touched.
            if (n == prepared)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = prepared; i < longer; ++i)
                        ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "round " << round << ", sample " << i;
            }
        }
    }
}
