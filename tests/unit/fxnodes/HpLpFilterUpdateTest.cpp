/*
 * Tests the helper that drives a node's high-pass and low-pass filter pair from two positions in
 * 0..1. Each position maps logarithmically onto a cutoff range derived from the sample rate.
 * HpLpRanges::forSampleRate caps each range's top at Nyquist but never below its bottom.
 * HpLpFilterUpdate::prepare stores the ranges on the node and sets the cutoffs. Each update call
 * advances the smoothed positions one step, ramping over half a millisecond's worth of steps, and
 * recomputes coefficients only while moving. setPositionsNow skips the ramp.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "NodeTestHarness.h"
#include "fxnodes/HpLpFilterUpdate.h"

using namespace mbfx::nodes;

namespace
{
    // prepareTptFilters runs first because the update's prepare sets cutoffs on the filters it
    // creates.
    struct PreparedNode
    {
        explicit PreparedNode (double fs, HpLpRanges ranges)
        {
            node.spec = { fs, 64, 2 };
            node.prepareTptFilters (node.spec);
            update.prepare (node, fs, ranges);
        }

        EffectNode node;
        HpLpFilterUpdate update;
    };

    // Relative tolerance, scaled by each expected cutoff.
    constexpr double relTol = 2.0e-5;
}

TEST (FxNodeHpLpFilterUpdate, RangesFollowTheSampleRateBelowTheirTop)
{
    struct Case { double fs; float hpBottom, hpTop, lpBottom, lpTop; float hpMax, lpMax; };
    // The top is min(top, fs / 2), but never below the bottom. For example, 22050 Hz caps 18000 to
    // 11025, and at 100 Hz the low-pass top stays at its 60 Hz bottom.
    const Case cases[] = {
        { 44100.0, 20.0f, 18000.0f, 60.0f, 18000.0f, 18000.0f, 18000.0f },    // HP/LP node
        { 22050.0, 20.0f, 18000.0f, 60.0f, 18000.0f, 11025.0f, 11025.0f },
        { 44100.0, 20.0f, 5000.0f, 100.0f, 20000.0f, 5000.0f, 20000.0f },     // lo-fi node's ranges
        { 32000.0, 20.0f, 5000.0f, 100.0f, 20000.0f, 5000.0f, 16000.0f },
        { 100.0, 20.0f, 18000.0f, 60.0f, 18000.0f, 50.0f, 60.0f },            // never below the bottom
    };

    for (const auto& c : cases)
    {
        const auto r = HpLpRanges::forSampleRate (c.fs, c.hpBottom, c.hpTop, c.lpBottom, c.lpTop);
        EXPECT_FLOAT_EQ (r.highpassMin, c.hpBottom) << c.fs;
        EXPECT_FLOAT_EQ (r.highpassMax, c.hpMax) << c.fs;
        EXPECT_FLOAT_EQ (r.lowpassMin, c.lpBottom) << c.fs;
        EXPECT_FLOAT_EQ (r.lowpassMax, c.lpMax) << c.fs;
    }
}

TEST (FxNodeHpLpFilterUpdate, PrepareStoresTheRangesAndSetsCutoffsFromTheTargetsUnclamped)
{
    const auto ranges = HpLpRanges::forSampleRate (44100.0, 20.0f, 5000.0f, 100.0f, 20000.0f);
    PreparedNode p (44100.0, ranges);

    EXPECT_EQ (p.node.highpassMin, 20.0f);
    EXPECT_EQ (p.node.highpassMax, 5000.0f);
    EXPECT_EQ (p.node.lowpassMin, 100.0f);
    EXPECT_EQ (p.node.lowpassMax, 20000.0f);

    // Construction positions: high-pass 0 and low-pass 1, i.e. the very ends of the ranges.
    EXPECT_NEAR (p.node.highpass->cutoff, 20.0, 20.0 * relTol);
    EXPECT_NEAR (p.node.lowpass->cutoff, 20000.0, 20000.0 * relTol);
    EXPECT_TRUE (p.node.coefficientsPending);
}

TEST (FxNodeHpLpFilterUpdate, PrepareFiltersCreatesTheFiltersAtTheNodesRateWithTheRangesForIt)
{
    EffectNode node;
    node.spec = { 32000.0, 64, 2 };
    HpLpFilterUpdate update;
    // prepareFilters creates the filters and derives the ranges from node.spec: the 20000 Hz
    // low-pass top becomes 32000 / 2 = 16000.
    update.prepareFilters (node, 20.0f, 5000.0f, 100.0f, 20000.0f);

    ASSERT_NE (node.highpass, nullptr);
    ASSERT_NE (node.lowpass, nullptr);
    EXPECT_EQ (node.highpass->sampleRate, 32000.0f);
    EXPECT_EQ (node.lowpass->sampleRate, 32000.0f);
    EXPECT_EQ (node.highpassMax, 5000.0f);
    EXPECT_EQ (node.lowpassMin, 100.0f);
    EXPECT_EQ (node.lowpassMax, 16000.0f);
    EXPECT_NEAR (node.highpass->cutoff, 20.0, 20.0 * relTol);
    EXPECT_NEAR (node.lowpass->cutoff, 16000.0, 16000.0 * relTol);
}

TEST (FxNodeHpLpFilterUpdate, FirstUpdateSetsBothCutoffsWithinTheClampedPositionsAndClearsThePendingFlag)
{
    PreparedNode p (48000.0, HpLpRanges::forSampleRate (48000.0, 20.0f, 18000.0f, 60.0f, 18000.0f));

    p.update.update (p.node, 0.0f, 1.0f);   // the targets the smoothers already hold: no ramp

    // Positions are clamped to 0.00001..0.999999, so both cutoffs sit just inside the range ends;
    // for example, the high-pass is 20 x 900^0.00001, slightly above 20 Hz.
    EXPECT_FALSE (p.node.coefficientsPending);
    EXPECT_NEAR (p.node.highpass->cutoff, nodetest::logRange (0.00001, 20.0, 18000.0), 20.0 * relTol);
    EXPECT_NEAR (p.node.lowpass->cutoff, nodetest::logRange (0.999999, 60.0, 18000.0), 18000.0 * relTol);
    EXPECT_GT (p.node.highpass->cutoff, 20.0f);
    EXPECT_LT (p.node.lowpass->cutoff, 18000.0f);
}

TEST (FxNodeHpLpFilterUpdate, PositionChangeRampsOneStepPerBlockOverHalfAMillisecondOfSteps)
{
    struct Case { double fs; int steps; };
    // Step counts are 0.5 ms of samples: 44100 x 0.0005 = 22.05, which gives 22; 48000 gives 24;
    // 96000 gives 48.
    const Case cases[] = { { 44100.0, 22 }, { 48000.0, 24 }, { 96000.0, 48 } };

    for (const auto& c : cases)
    {
        PreparedNode p (c.fs, HpLpRanges::forSampleRate (c.fs, 20.0f, 18000.0f, 60.0f, 18000.0f));
        p.update.update (p.node, 0.0f, 1.0f);

        // High-pass 0 -> 0.5 and low-pass 1 -> 0.25: linear in position, one step per update.
        for (int k = 1; k <= c.steps; ++k)
        {
            // After k calls the high-pass position is 0.5k / steps. At the last step that is 0.5,
            // which gives sqrt(20 x 18000) = 600 Hz.
            p.update.update (p.node, 0.5f, 0.25f);

            const double hpPos = 0.5 * k / c.steps;
            const double lpPos = 1.0 - 0.75 * k / c.steps;
            ASSERT_NEAR (p.node.highpass->cutoff, nodetest::logRange (juce::jlimit (0.00001, 0.999999, hpPos), 20.0, 18000.0),
                         nodetest::logRange (hpPos, 20.0, 18000.0) * 1.0e-4) << c.fs << " step " << k;
            ASSERT_NEAR (p.node.lowpass->cutoff, nodetest::logRange (juce::jlimit (0.00001, 0.999999, lpPos), 60.0, 18000.0),
                         nodetest::logRange (lpPos, 60.0, 18000.0) * 1.0e-4) << c.fs << " step " << k;
        }

        EXPECT_FALSE (p.update.highpassPosition.isSmoothing());
        EXPECT_NEAR (p.node.highpass->cutoff, std::sqrt (20.0 * 18000.0), 0.01);

        // Once at rest nothing is recomputed: a cutoff written behind the update's back stays.
        p.node.highpass->cutoff = 1234.0f;
        p.node.lowpass->cutoff = 4321.0f;
        p.update.update (p.node, 0.5f, 0.25f);
        EXPECT_EQ (p.node.highpass->cutoff, 1234.0f);
        EXPECT_EQ (p.node.lowpass->cutoff, 4321.0f);
    }
}

TEST (FxNodeHpLpFilterUpdate, TargetsOutsideZeroToOneStillGiveCutoffsInsideTheRanges)
{
    PreparedNode p (44100.0, HpLpRanges::forSampleRate (44100.0, 20.0f, 18000.0f, 60.0f, 18000.0f));

    for (int k = 0; k < 100; ++k)
    {
        // 100 calls are more than any ramp needs, so the cutoffs end at the clamped range ends.
        p.update.update (p.node, -0.5f, 1.5f);
        ASSERT_GE (p.node.highpass->cutoff, 20.0f);
        ASSERT_LE (p.node.lowpass->cutoff, 18000.0f);
    }

    EXPECT_NEAR (p.node.highpass->cutoff, nodetest::logRange (0.00001, 20.0, 18000.0), 20.0 * relTol);
    EXPECT_NEAR (p.node.lowpass->cutoff, nodetest::logRange (0.999999, 60.0, 18000.0), 18000.0 * relTol);
}

TEST (FxNodeHpLpFilterUpdate, TopOfTheRangeAtLowSampleRatesKeepsTheFiltersStable)
{
    // At 36 kHz and below the top of the range is Nyquist, where tan (pi f / fs) has no finite
    // value: the coefficient must stay a stable one-pole (0 < G < 1) at every position.
    for (double fs : { 22050.0, 24000.0, 32000.0, 36000.0 })
    {
        PreparedNode p (fs, HpLpRanges::forSampleRate (fs, 20.0f, 18000.0f, 60.0f, 18000.0f));
        // Right after prepare, the low-pass sits at position 1, that is, at Nyquist itself.
        EXPECT_GT (p.node.lowpass->G, 0.0f) << fs;
        EXPECT_LT (p.node.lowpass->G, 1.0f) << fs;

        // 200 further calls exceed the 11 to 18 steps of half a millisecond at these rates, so
        // both filters settle at the top.
        p.update.update (p.node, 1.0f, 1.0f);
        for (int k = 0; k < 200; ++k)
            p.update.update (p.node, 1.0f, 1.0f);

        EXPECT_GT (p.node.highpass->G, 0.0f) << fs;
        EXPECT_LT (p.node.highpass->G, 1.0f) << fs;
        EXPECT_GT (p.node.lowpass->G, 0.0f) << fs;
        EXPECT_LT (p.node.lowpass->G, 1.0f) << fs;
    }
}

TEST (FxNodeHpLpFilterUpdate, SetPositionsNowJumpsWithoutRamp)
{
    PreparedNode p (48000.0, HpLpRanges::forSampleRate (48000.0, 20.0f, 18000.0f, 60.0f, 18000.0f));
    // High-pass goes to 600 Hz and low-pass to sqrt(60 x 18000), about 1039 Hz, with neither
    // position smoothing.
    p.update.setPositionsNow (p.node, 0.5f, 0.5f);

    EXPECT_FALSE (p.update.highpassPosition.isSmoothing());
    EXPECT_FALSE (p.update.lowpassPosition.isSmoothing());
    EXPECT_NEAR (p.node.highpass->cutoff, std::sqrt (20.0 * 18000.0), 0.01);
    EXPECT_NEAR (p.node.lowpass->cutoff, std::sqrt (60.0 * 18000.0), 0.01);
}
