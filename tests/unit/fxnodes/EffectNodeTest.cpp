#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "NodeTestHarness.h"
#include "fxnodes/PassThroughNode.h"
#include "fxnodes/EffectNodeFactory.h"
#include "fxnodes/EffectNode.h"

using namespace mbfx::nodes;

namespace
{
    // A lanes block of 6 channels x n samples with lane k (0-based) set from the given samples.
    struct Lanes
    {
        explicit Lanes (int n) : buffer (6, n) { buffer.clear(); }

        void set (int lane, std::initializer_list<float> samples)
        {
            int i = 0;
            for (float s : samples)
                buffer.setSample (lane, i++, s);
        }

        juce::dsp::AudioBlock<float> block() { return juce::dsp::AudioBlock<float> (buffer); }

        juce::AudioBuffer<float> buffer;
    };

    const juce::dsp::ProcessSpec spec48k { 48000.0, 512, 2 };
}

TEST (FxNodeBase, ConstructorDefaults)
{
    EffectNode node;

    EXPECT_EQ (node.spec.sampleRate, 10000.0);
    EXPECT_EQ (node.spec.maximumBlockSize, 10u);
    EXPECT_EQ (node.spec.numChannels, 2u);
    EXPECT_FLOAT_EQ (node.invSampleRate, 2.268e-5f);
    EXPECT_EQ (node.bpm, 120.0f);
    EXPECT_TRUE (node.coefficientsPending);
    EXPECT_EQ (node.scratchCount, 0);
    EXPECT_EQ (node.scratchA, 0.0f);
    EXPECT_EQ (node.scratchB, 0.0f);
    EXPECT_EQ (node.lowpassMin, 200.0f);
    EXPECT_EQ (node.lowpassMax, 16000.0f);
    EXPECT_EQ (node.highpassMin, 20.0f);
    EXPECT_EQ (node.highpassMax, 1500.0f);
    EXPECT_EQ (node.lowpass, nullptr);
    EXPECT_EQ (node.highpass, nullptr);
    EXPECT_EQ (node.clock, nullptr);
    EXPECT_EQ (node.follower, nullptr);
    EXPECT_EQ (node.transport, nullptr);
    EXPECT_EQ (node.delayBlock.getNumSamples(), 0u);
    EXPECT_EQ (node.workBlock.getNumSamples(), 0u);
    EXPECT_EQ (node.followerBlock.getNumSamples(), 0u);
}

TEST (FxNodeBase, PassThroughNodeDoesNothingEvenBeforePrepare)
{
    PassThroughNode node;
    auto input = nodetest::whiteNoise (64, 1.0f, 7);
    auto buffer = input;
    Lanes lanes (64);
    lanes.set (0, { 1.0f, 1.0f });
    FxNodeParams params;
    params.knob1 = 1.0f;
    const bool active[5] = { true, true, true, true, true };

    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::ProcessContextReplacing<float> context (block);
    node.reset();
    node.process (context, lanes.block(), params, active, 64);
    node.setParametersNow ({ 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f });
    node.setLfoTempo (90.0f);
    node.process (context, lanes.block(), params, active, 64);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));

    // Its prepare stores nothing either: the node keeps the base's defaults.
    node.prepare (spec48k);
    EXPECT_EQ (node.spec.sampleRate, 10000.0);
    EXPECT_EQ (node.bpm, 90.0f);
    EXPECT_EQ (node.clock, nullptr);
}

TEST (FxNodeBase, FactoryBuildsEveryTypeAndPassThroughForUnknownTypes)
{
    for (int type = 0; type < numEffectTypes; ++type)
        EXPECT_NE (createEffectNode (effectTypeOf (type)), nullptr) << "type " << type;

    for (int type : { 0, -1, 23, 1000, INT_MIN, INT_MAX })
    {
        auto node = createEffectNode (effectTypeOf (type));
        EXPECT_NE (dynamic_cast<PassThroughNode*> (node.get()), nullptr) << "type " << type;
    }
}

//==============================================================================
TEST (FxNodeBase, KnobWithLaneReadRules)
{
    struct Case
    {
        const char* what;
        float knob;
        bool active;
        std::initializer_list<float> lane;
        int n;
        float low, high, expected;
    };

    const Case cases[] = {
        { "inactive lane leaves 0 unclamped",           0.0f, false, { 0.5f, 0.5f },       2, 0.0001f, 0.9999f, 0.0f },
        { "inactive lane leaves 1 unclamped",           1.0f, false, { -0.5f },            1, 0.0001f, 0.9999f, 1.0f },
        { "inactive lane ignores stale lane samples",   0.3f, false, { 0.6f, 0.6f },       2, 0.0001f, 0.9999f, 0.3f },
        { "active zero lane clamps 0 up",               0.0f, true,  { 0.0f, 0.0f },       2, 0.0001f, 0.9999f, 0.0001f },
        { "active zero lane clamps 1 down",             1.0f, true,  { 0.0f, 0.0f },       2, 0.0001f, 0.9999f, 0.9999f },
        { "maximum of the block is added",              0.3f, true,  { -0.5f, 0.2f, -1.0f }, 3, 0.0001f, 0.9999f, 0.5f },
        { "negative maximum lowers the knob",           0.5f, true,  { -0.9f, -0.1f, -0.9f }, 3, 0.0001f, 0.9999f, 0.4f },
        { "sum beyond the bound is clamped",            0.8f, true,  { 0.5f },             1, 0.0001f, 0.9999f, 0.9999f },
        { "other bounds of a node",                     0.0f, true,  { -1.0f },            1, 0.00001f, 0.999999f, 0.00001f },
        { "samples after the block do not count",       0.2f, true,  { 0.1f, 0.1f, 0.9f }, 2, 0.0f, 1.0f, 0.3f },
    };

    for (const auto& c : cases)
    {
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
    Lanes lanes (4);
    lanes.set (0, { 0.9f });
    lanes.set (3, { 0.25f, -0.5f });
    FxNodeParams params;
    params.knob1 = 0.05f;
    params.knob4 = 0.5f;
    const bool active[5] = { false, false, false, true, false };

    EXPECT_FLOAT_EQ (EffectNode::readKnobWithLane (params, lanes.block(), active, 3, 4, 0.0001f, 0.9999f), 0.75f);
    EXPECT_FLOAT_EQ (EffectNode::readKnobWithLane (params, lanes.block(), active, 0, 4, 0.0001f, 0.9999f), 0.05f);
}

TEST (FxNodeBase, KnobWithLaneTurnsAnInvalidLaneIntoTheLowerBound)
{
    Lanes lanes (2);
    lanes.set (1, { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN() });
    const bool active[5] = { true, true, true, true, true };

    EXPECT_EQ (EffectNode::readKnobWithLane (0.5f, lanes.block(), active, 1, 2, 0.0001f, 0.9999f), 0.0001f);
}

TEST (FxNodeBase, GainAndLevelLawsWithSilenceFloor)
{
    EXPECT_FLOAT_EQ (EffectNode::gainKnobToLinear (0.0f), 1.0f);
    EXPECT_NEAR (EffectNode::gainKnobToLinear (0.5f), std::pow (10.0, 6.0 / 20.0), 1e-5);
    EXPECT_NEAR (EffectNode::gainKnobToLinear (1.0f), std::pow (10.0, 12.0 / 20.0), 1e-5);

    EXPECT_NEAR (EffectNode::levelKnobToLinear (0.0f), std::pow (10.0, -12.0 / 20.0), 1e-6);
    EXPECT_NEAR (EffectNode::levelKnobToLinear (0.5f), std::pow (10.0, -6.0 / 20.0), 1e-6);
    EXPECT_FLOAT_EQ (EffectNode::levelKnobToLinear (1.0f), 1.0f);

    EXPECT_EQ (EffectNode::decibelsToGainWithFloor (-100.0f), 0.0f);
    EXPECT_EQ (EffectNode::decibelsToGainWithFloor (-140.0f), 0.0f);
    EXPECT_GT (EffectNode::decibelsToGainWithFloor (-99.9f), 0.0f);
}

TEST (FxNodeBase, FilterPositionMapsLogarithmicallyOntoTheRange)
{
    EXPECT_NEAR (EffectNode::mapFilterPosition (0.0f, 20.0f, 1500.0f), 20.0, 1e-3);
    EXPECT_NEAR (EffectNode::mapFilterPosition (1.0f, 20.0f, 1500.0f), 1500.0, 1e-1);
    EXPECT_NEAR (EffectNode::mapFilterPosition (0.5f, 20.0f, 1500.0f), std::sqrt (20.0 * 1500.0), 2e-3);
    // The true exponential, also where the fast approximation used for times drifts off.
    EXPECT_NEAR (EffectNode::mapFilterPosition (0.25f, 200.0f, 16000.0f),
                 200.0 * std::pow (80.0, 0.25), 1e-2);
}

TEST (FxNodeBase, FilterPositionsSetTheCutoffsOverTheRangesWithClampedPositions)
{
    EffectNode node;

    // Without filters nothing happens.
    node.setHighpassPosition (0.5f);
    node.setLowpassPosition (0.5f);

    node.spec = spec48k;
    ASSERT_TRUE (node.prepareTptFilters (spec48k));
    node.highpassMin = 25.0f;
    node.highpassMax = 1000.0f;
    node.lowpassMin = 100.0f;
    node.lowpassMax = 18000.0f;

    node.setHighpassPosition (0.5f);
    node.setLowpassPosition (0.5f);
    EXPECT_NEAR (node.highpass->cutoff, std::sqrt (25.0 * 1000.0), 1e-2);
    EXPECT_NEAR (node.lowpass->cutoff, std::sqrt (100.0 * 18000.0), 1e-1);

    // Positions beyond the ends stop at 0.00001 and 0.999999.
    node.setHighpassPosition (-3.0f);
    EXPECT_NEAR (node.highpass->cutoff, 25.0 * std::pow (40.0, 0.00001), 1e-4);
    EXPECT_GT (node.highpass->cutoff, 25.0f);
    node.setLowpassPosition (7.0f);
    EXPECT_NEAR (node.lowpass->cutoff, 100.0 * std::pow (180.0, 0.999999), 1e-1);
    EXPECT_LT (node.lowpass->cutoff, 18000.0f);
}

TEST (FxNodeBase, FilterRangesHoldTheLowpassTopToHalfTheSampleRateAndAtLeastItsBottom)
{
    struct Case { double fs; float lpMin, lpTop, expectedTop; };
    const Case cases[] = {
        { 48000.0, 300.0f, 17000.0f, 17000.0f },
        { 22050.0, 300.0f, 17000.0f, 11025.0f },
        { 1000.0, 600.0f, 17000.0f, 600.0f },
    };

    for (const auto& c : cases)
    {
        EffectNode node;
        node.spec = { c.fs, 512, 2 };
        node.setFilterRanges (50.0f, 1000.0f, c.lpMin, c.lpTop);

        EXPECT_EQ (node.highpassMin, 50.0f);
        EXPECT_EQ (node.highpassMax, 1000.0f);   // the high-pass top is taken as given
        EXPECT_EQ (node.lowpassMin, c.lpMin);
        EXPECT_EQ (node.lowpassMax, c.expectedTop) << c.fs;
    }
}

TEST (FxNodeBase, ClockRateFromAPositionIsLogarithmicAndSetAtOnce)
{
    EffectNode node;
    node.setClockRateFromPosition (0.5f, 0.1f, 10.0f);   // no clock: nothing happens

    node.spec = spec48k;
    ASSERT_TRUE (node.prepareLfoClock (spec48k));

    node.setClockRateFromPosition (0.5f, 0.1f, 10.0f);
    EXPECT_NEAR (node.clock->rate.getCurrentValue(), 1.0, 1e-5);
    EXPECT_FALSE (node.clock->rate.isSmoothing());

    node.setClockRateFromPosition (0.0f, 0.05f, 10.0f);
    EXPECT_NEAR (node.clock->rate.getCurrentValue(), 0.05, 1e-6);
    node.setClockRateFromPosition (1.0f, 0.05f, 10.0f);
    EXPECT_NEAR (node.clock->rate.getTargetValue(), 10.0, 1e-4);
}

//==============================================================================
TEST (FxNodeBase, TempoHandOverLimitsOnlyTheClockTo10Bpm)
{
    EffectNode node;
    node.spec = spec48k;
    ASSERT_TRUE (node.prepareLfoClock (spec48k));
    EXPECT_EQ (node.clock->bpm, 120.0f);
    EXPECT_EQ (node.clock->samplesPerBeat, 24000.0f);

    node.setLfoTempo (5.0f);
    EXPECT_EQ (node.bpm, 5.0f);
    EXPECT_EQ (node.clock->bpm, 10.0f);
    EXPECT_FLOAT_EQ (node.clock->samplesPerBeat, 48000.0f * 60.0f / 10.0f);

    node.setLfoTempo (140.0f);
    EXPECT_EQ (node.bpm, 140.0f);
    EXPECT_EQ (node.clock->bpm, 140.0f);
    EXPECT_FLOAT_EQ (node.clock->samplesPerBeat, 48000.0f * 60.0f / 140.0f);

    node.setLfoTempo (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (node.clock->bpm, 10.0f);
}

TEST (FxNodeBase, TempoHandOverWithoutClockOnlyStoresTheTempo)
{
    EffectNode node;
    node.setLfoTempo (5.0f);
    EXPECT_EQ (node.bpm, 5.0f);
    EXPECT_EQ (node.clock, nullptr);
}

TEST (FxNodeBase, TptFiltersTakeTheBaseSpecAndTheLowpassSpec)
{
    EffectNode node;
    node.spec = spec48k;
    ASSERT_TRUE (node.prepareTptFilters ({ 24000.0, 256, 2 }));

    EXPECT_EQ (node.highpass->sampleRate, 48000.0f);
    EXPECT_EQ (node.lowpass->sampleRate, 24000.0f);
    EXPECT_EQ (node.highpass->cutoff, 10.0f);
    const double t = std::tan (juce::MathConstants<double>::pi * 10.0 / 48000.0);
    EXPECT_NEAR (node.highpass->G, t / (1.0 + t), 1e-7);

    // A second call replaces both filters with fresh ones.
    node.lowpass->state[0] = 0.5f;
    node.highpass->cutoff = 300.0f;
    ASSERT_TRUE (node.prepareTptFilters (spec48k));
    EXPECT_EQ (node.lowpass->state[0], 0.0f);
    EXPECT_EQ (node.highpass->cutoff, 10.0f);
}

TEST (FxNodeBase, LfoClockIsPreparedWithTheBaseSpecAndSizesTheWorkBlock)
{
    EffectNode node;
    node.spec = { 96000.0, 1024, 2 };
    ASSERT_TRUE (node.prepareLfoClock ({ 96000.0, 300, 2 }));

    EXPECT_TRUE (node.clock->prepared);
    EXPECT_EQ (node.clock->sampleRate, 96000.0f);
    EXPECT_FLOAT_EQ (node.clock->rate.getCurrentValue(), 0.1f);
    EXPECT_EQ (node.workBlock.getNumChannels(), 2u);
    EXPECT_EQ (node.workBlock.getNumSamples(), 300u);

    EXPECT_FALSE (node.prepareLfoClock ({ 96000.0, 0, 2 }));
}

TEST (FxNodeBase, SlewFollowerGetsCoefficientsFromTimesAndAZeroedBlock)
{
    EffectNode node;
    node.spec = spec48k;
    ASSERT_TRUE (node.prepareSlewFollower ({ 48000.0, 128, 2 }, 0.01f, 0.0001f));

    EXPECT_EQ (node.follower->sampleRate, 48000.0f);
    EXPECT_FLOAT_EQ (node.follower->riseCoefficient, 1.0f / 480.0f);
    EXPECT_FLOAT_EQ (node.follower->fallCoefficient, 0.1f);   // 4.8 samples, below the 10-sample floor
    EXPECT_EQ (node.followerBlock.getNumChannels(), 2u);
    EXPECT_EQ (node.followerBlock.getNumSamples(), 128u);

    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < 128; ++i)
            ASSERT_EQ (node.followerBlock.getSample ((int) ch, (int) i), 0.0f);
}

TEST (FxNodeBase, DelayLinePreparedTwiceIsZeroedEachTime)
{
    EffectNode node;

    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE (node.prepareDelayLine (100));
        EXPECT_EQ (node.delayRingLength, 99);
        EXPECT_EQ (node.delayBlock.getNumChannels(), 2u);
        EXPECT_EQ (node.delayBlock.getNumSamples(), 100u);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (node.delayFirst[ch], node.delayBlock.getChannelPointer (ch));
            EXPECT_EQ (node.delayLast[ch] - node.delayFirst[ch], 99);
            EXPECT_EQ (node.delaySecondLast[ch] - node.delayFirst[ch], 98);

            for (int i = 0; i < 100; ++i)
                ASSERT_EQ (node.delayFirst[ch][i], 0.0f) << "round " << round;

            // Leave something behind for the next round to clear.
            for (int i = 0; i < 100; ++i)
                node.delayFirst[ch][i] = 0.25f;
        }
    }
}

TEST (FxNodeBase, DelayLineShorterThanTwoSamplesKeepsPointersInside)
{
    EffectNode node;

    EXPECT_TRUE (node.prepareDelayLine (1));
    EXPECT_EQ (node.delayRingLength, 0);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (node.delayLast[ch], node.delayFirst[ch]);
        EXPECT_EQ (node.delaySecondLast[ch], node.delayFirst[ch]);
        EXPECT_EQ (*node.delaySecondLast[ch], 0.0f);
    }

    EXPECT_FALSE (node.prepareDelayLine (0));
    for (size_t ch = 0; ch < 2; ++ch)
    {
        ASSERT_NE (node.delayFirst[ch], nullptr);
        EXPECT_EQ (node.delaySecondLast[ch], node.delayFirst[ch]);
        EXPECT_EQ (*node.delayLast[ch], 0.0f);
    }
}

TEST (FxNodeBase, DelayLinePreparedIsCalledThroughTheVirtual)
{
    struct CountingNode : EffectNode
    {
        void delayLinePrepared() override { ++calls; EffectNode::delayLinePrepared(); }
        int calls = 0;
    };

    CountingNode node;
    node.prepareDelayLine (16);
    node.prepareDelayLine (16);
    EXPECT_EQ (node.calls, 2);
}
