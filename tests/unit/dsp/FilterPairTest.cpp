/*
 * Tests FilterPair, a high-pass and a low-pass one-pole filter run in that order. Each cutoff is
 * set by a position from 0 to 1, mapped exponentially over a frequency range. Ranges are built
 * with their tops held to half the sample rate, prepare makes fresh filters, and restAtTargets or
 * setPositionsNow places the cutoffs. A once-per-block update then ramps position changes over a
 * fixed number of steps. The tests follow that order through PreparedPair, check that positions
 * are clamped just inside 0 and 1 and that the filters stay stable near Nyquist, and compare
 * process bit for bit with the filters' per-sample steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "dsp/FilterPair.h"
#include "dsp/StateFlush.h"

using namespace mbfx::dsp;

namespace
{
    // Cutoff of a position over a range, with the true exponential and logarithm.
    double cutoffAt (double p, double minHz, double maxHz)
    {
        // A geometric interpolation: p = 0.5 gives sqrt (minHz x maxHz), for example 600 Hz over
        // 20 to 18000.
        return std::exp (std::log (minHz) + (std::log (maxHz) - std::log (minHz)) * p);
    }

    // A pair prepared as a node's prepare does it, and its once-per-block update with the
    // node's first-update flag.
    struct PreparedPair
    {
        PreparedPair (double fs, FilterPair::Ranges ranges)
        {
            pair.prepare ({ fs, 64, 2 }, ranges);
            // Without this the filters keep a fresh filter's 10 Hz cutoff until the first update,
            // as the prepare test shows.
            pair.restAtTargets();
        }

        void update (float highpassTarget, float lowpassTarget)
        {
            pair.setTargets (highpassTarget, lowpassTarget);
            // The flag is true only on the first call after construction and is cleared right
            // after it.
            pair.update (firstUpdate);
            firstUpdate = false;
        }

        FilterPair pair;
        bool firstUpdate = true;
    };

    // Relative tolerance for cutoffs against the exact exponential: 0.36 Hz at 18 kHz.
    constexpr double relTol = 2.0e-5;
}

TEST (FilterPair, RangesFollowTheSampleRateBelowTheirTop)
{
    struct Case
    {
        double fs;
        float hpBottom, hpTop, lpBottom, lpTop;
        float hpMax, lpMax;
    };
    // The tops are held to half the rate but never below their bottoms. At 100 Hz, Nyquist is 50,
    // which is above the 20 Hz high-pass bottom but below the 60 Hz low-pass bottom, so the
    // low-pass top becomes 60.
    const Case cases[] = {
        { 44100.0, 20.0f, 18000.0f, 60.0f, 18000.0f, 18000.0f, 18000.0f }, // HP/LP node
        { 22050.0, 20.0f, 18000.0f, 60.0f, 18000.0f, 11025.0f, 11025.0f },
        { 44100.0, 20.0f, 5000.0f, 100.0f, 20000.0f, 5000.0f, 20000.0f }, // lo-fi node's ranges
        { 32000.0, 20.0f, 5000.0f, 100.0f, 20000.0f, 5000.0f, 16000.0f },
        { 100.0, 20.0f, 18000.0f, 60.0f, 18000.0f, 50.0f, 60.0f }, // never below the bottom
    };

    for (const auto& c : cases)
    {
        const auto r = FilterPair::Ranges::heldToNyquist (c.fs, c.hpBottom, c.hpTop, c.lpBottom, c.lpTop);
        EXPECT_FLOAT_EQ (r.highpassMin, c.hpBottom) << c.fs;
        EXPECT_FLOAT_EQ (r.highpassMax, c.hpMax) << c.fs;
        EXPECT_FLOAT_EQ (r.lowpassMin, c.lpBottom) << c.fs;
        EXPECT_FLOAT_EQ (r.lowpassMax, c.lpMax) << c.fs;
    }
}

TEST (FilterPair, LowpassOnlyRangesHoldTheLowpassTopToHalfTheSampleRateAndAtLeastItsBottom)
{
    struct Case
    {
        double fs;
        float lpMin, lpTop, expectedTop;
    };
    const Case cases[] = {
        { 48000.0, 300.0f, 17000.0f, 17000.0f },
        { 22050.0, 300.0f, 17000.0f, 11025.0f },
        { 1000.0, 600.0f, 17000.0f, 600.0f },
    };

    for (const auto& c : cases)
    {
        // Only the low-pass top is held. At 1000 Hz, Nyquist is 500, below the 600 Hz bottom, so
        // the top stays at 600.
        const auto r = FilterPair::Ranges::lowpassHeldToNyquist (c.fs, 50.0f, 1000.0f, c.lpMin, c.lpTop);

        EXPECT_EQ (r.highpassMin, 50.0f);
        EXPECT_EQ (r.highpassMax, 1000.0f); // the high-pass top is taken as given
        EXPECT_EQ (r.lowpassMin, c.lpMin);
        EXPECT_EQ (r.lowpassMax, c.expectedTop) << c.fs;
    }
}

TEST (FilterPair, PrepareMakesFreshFiltersAtTheRateAndRestAtTargetsSetsCutoffsUnclamped)
{
    const auto ranges = FilterPair::Ranges::heldToNyquist (32000.0, 20.0f, 5000.0f, 100.0f, 20000.0f);
    FilterPair pair;
    // The state is dirtied and a cutoff changed before prepare, to show that prepare replaces both
    // filters.
    pair.lowpass.state[0] = 0.5f;
    pair.highpass.cutoff = 300.0f;

    pair.prepare ({ 32000.0, 64, 2 }, ranges);
    EXPECT_EQ (pair.highpass.sampleRate, 32000.0f);
    EXPECT_EQ (pair.lowpass.sampleRate, 32000.0f);
    EXPECT_EQ (pair.lowpass.state[0], 0.0f);
    EXPECT_EQ (pair.highpass.cutoff, 10.0f); // a fresh filter's, until the first update
    const double t = std::tan (juce::MathConstants<double>::pi * 10.0 / 32000.0);
    // G is the one-pole coefficient t / (1 + t) with t = tan (pi f / fs), here for the 10 Hz
    // default.
    EXPECT_NEAR (pair.highpass.G, t / (1.0 + t), 1e-7);

    EXPECT_EQ (pair.ranges.highpassMax, 5000.0f);
    EXPECT_EQ (pair.ranges.lowpassMin, 100.0f);
    // The 20000 Hz low-pass top is held to 16000, half of 32 kHz.
    EXPECT_EQ (pair.ranges.lowpassMax, 16000.0f);

    // Construction positions: high-pass 0 and low-pass 1, i.e. the very ends of the ranges.
    pair.restAtTargets();
    EXPECT_NEAR (pair.highpass.cutoff, 20.0, 20.0 * relTol);
    EXPECT_NEAR (pair.lowpass.cutoff, 16000.0, 16000.0 * relTol);
}

TEST (FilterPair, FirstUpdateSetsBothCutoffsWithinTheClampedPositions)
{
    PreparedPair p (48000.0, FilterPair::Ranges::heldToNyquist (48000.0, 20.0f, 18000.0f, 60.0f, 18000.0f));

    p.update (0.0f, 1.0f); // the targets the smoothers already hold: no ramp

    // Even at targets 0 and 1 the positions are clamped to 0.00001 and 0.999999, so both cutoffs
    // stay strictly inside their ranges, as the next two checks require.
    EXPECT_NEAR (p.pair.highpass.cutoff, cutoffAt (0.00001, 20.0, 18000.0), 20.0 * relTol);
    EXPECT_NEAR (p.pair.lowpass.cutoff, cutoffAt (0.999999, 60.0, 18000.0), 18000.0 * relTol);
    EXPECT_GT (p.pair.highpass.cutoff, 20.0f);
    EXPECT_LT (p.pair.lowpass.cutoff, 18000.0f);
}

TEST (FilterPair, PositionChangeRampsOneStepPerBlockOverHalfAMillisecondOfSteps)
{
    struct Case
    {
        double fs;
        int steps;
    };
    // Steps are the floor of rate x 0.5 ms: 22.05 gives 22, then 24 and 48.
    const Case cases[] = { { 44100.0, 22 }, { 48000.0, 24 }, { 96000.0, 48 } };

    for (const auto& c : cases)
    {
        PreparedPair p (c.fs, FilterPair::Ranges::heldToNyquist (c.fs, 20.0f, 18000.0f, 60.0f, 18000.0f));
        p.update (0.0f, 1.0f);

        // High-pass 0 -> 0.5 and low-pass 1 -> 0.25: linear in position, one step per update.
        for (int k = 1; k <= c.steps; ++k)
        {
            p.update (0.5f, 0.25f);

            // Positions move linearly. At 48 kHz, step 12 of 24 puts the high-pass at 0.25 and the
            // low-pass at 1 - 0.375 = 0.625.
            const double hpPos = 0.5 * k / c.steps;
            const double lpPos = 1.0 - 0.75 * k / c.steps;
            // The tolerance is 1e-4 of the unclamped cutoff, while the expected value uses the
            // clamped position.
            ASSERT_NEAR (p.pair.highpass.cutoff, cutoffAt (juce::jlimit (0.00001, 0.999999, hpPos), 20.0, 18000.0),
                         cutoffAt (hpPos, 20.0, 18000.0) * 1.0e-4)
                << c.fs << " step " << k;
            ASSERT_NEAR (p.pair.lowpass.cutoff, cutoffAt (juce::jlimit (0.00001, 0.999999, lpPos), 60.0, 18000.0),
                         cutoffAt (lpPos, 60.0, 18000.0) * 1.0e-4)
                << c.fs << " step " << k;
        }

        // After the last step the ramp has ended, and the high-pass sits at position 0.5, the
        // geometric mean of 600 Hz.
        EXPECT_FALSE (p.pair.highpassPosition.isSmoothing());
        EXPECT_NEAR (p.pair.highpass.cutoff, std::sqrt (20.0 * 18000.0), 0.01);

        // Once at rest nothing is recomputed: a cutoff written behind the update's back stays.
        p.pair.highpass.cutoff = 1234.0f;
        p.pair.lowpass.cutoff = 4321.0f;
        p.update (0.5f, 0.25f);
        EXPECT_EQ (p.pair.highpass.cutoff, 1234.0f);
        EXPECT_EQ (p.pair.lowpass.cutoff, 4321.0f);
    }
}

TEST (FilterPair, TargetsOutsideZeroToOneStillGiveCutoffsInsideTheRanges)
{
    PreparedPair p (44100.0, FilterPair::Ranges::heldToNyquist (44100.0, 20.0f, 18000.0f, 60.0f, 18000.0f));

    for (int k = 0; k < 100; ++k)
    {
        // Targets beyond both ends never push a cutoff past 20 Hz or 18 kHz, however many updates
        // run. They end at the clamped positions.
        p.update (-0.5f, 1.5f);
        ASSERT_GE (p.pair.highpass.cutoff, 20.0f);
        ASSERT_LE (p.pair.lowpass.cutoff, 18000.0f);
    }

    EXPECT_NEAR (p.pair.highpass.cutoff, cutoffAt (0.00001, 20.0, 18000.0), 20.0 * relTol);
    EXPECT_NEAR (p.pair.lowpass.cutoff, cutoffAt (0.999999, 60.0, 18000.0), 18000.0 * relTol);
}

TEST (FilterPair, TopOfTheRangeAtLowSampleRatesKeepsTheFiltersStable)
{
    // At 36 kHz and below the top of the range is Nyquist, where tan (pi f / fs) has no finite
    // value: the coefficient must stay a stable one-pole (0 < G < 1) at every position.
    for (double fs : { 22050.0, 24000.0, 32000.0, 36000.0 })
    {
        // From 22.05 to 36 kHz the 18 kHz top is held to Nyquist. Straight after construction the
        // low-pass already rests at the top, so G is checked there first.
        PreparedPair p (fs, FilterPair::Ranges::heldToNyquist (fs, 20.0f, 18000.0f, 60.0f, 18000.0f));
        EXPECT_GT (p.pair.lowpass.G, 0.0f) << fs;
        EXPECT_LT (p.pair.lowpass.G, 1.0f) << fs;

        // Both targets at 1 send each filter to the top of its range, and the 200 further updates
        // let any ramp finish.
        p.update (1.0f, 1.0f);
        for (int k = 0; k < 200; ++k)
            p.update (1.0f, 1.0f);

        EXPECT_GT (p.pair.highpass.G, 0.0f) << fs;
        EXPECT_LT (p.pair.highpass.G, 1.0f) << fs;
        EXPECT_GT (p.pair.lowpass.G, 0.0f) << fs;
        EXPECT_LT (p.pair.lowpass.G, 1.0f) << fs;
    }
}

TEST (FilterPair, SetPositionsNowJumpsWithoutRampAndHoldsThePositions)
{
    PreparedPair p (48000.0, FilterPair::Ranges::lowpassHeldToNyquist (48000.0, 25.0f, 1000.0f, 100.0f, 18000.0f));
    // setPositionsNow skips the ramp, so the cutoffs are final without any update call.
    p.pair.setPositionsNow (0.5f, 0.5f);

    EXPECT_FALSE (p.pair.highpassPosition.isSmoothing());
    EXPECT_FALSE (p.pair.lowpassPosition.isSmoothing());
    EXPECT_NEAR (p.pair.highpass.cutoff, std::sqrt (25.0 * 1000.0), 1e-2);
    EXPECT_NEAR (p.pair.lowpass.cutoff, std::sqrt (100.0 * 18000.0), 1e-1);

    // Positions beyond the ends stop at 0.00001 and 0.999999.
    p.pair.setPositionsNow (-3.0f, 7.0f);
    // 1000 / 25 = 40 and 18000 / 100 = 180, so these are the cutoffs at the clamped positions
    // 0.00001 and 0.999999.
    EXPECT_NEAR (p.pair.highpass.cutoff, 25.0 * std::pow (40.0, 0.00001), 1e-4);
    EXPECT_GT (p.pair.highpass.cutoff, 25.0f);
    EXPECT_NEAR (p.pair.lowpass.cutoff, 100.0 * std::pow (180.0, 0.999999), 1e-1);
    EXPECT_LT (p.pair.lowpass.cutoff, 18000.0f);
}

TEST (FilterPair, TonePositionMovesOneFilterAndRestsTheOtherAtItsOpenEnd)
{
    PreparedPair p (48000.0, FilterPair::Ranges::lowpassHeldToNyquist (48000.0, 25.0f, 1500.0f, 250.0f, 17000.0f));

    // With the flag false the tone position moves the low-pass, and the high-pass target rests at
    // 0, its open end. settle brings the cutoffs to their targets before the checks.
    p.pair.setTonePosition (0.5f, false);
    p.pair.settle();
    EXPECT_EQ (p.pair.highpassPosition.getTargetValue(), 0.0f);
    EXPECT_NEAR (p.pair.lowpass.cutoff, std::sqrt (250.0 * 17000.0), 0.1);

    // With the flag true the tone position moves the high-pass instead. The low-pass target rests
    // at 1, which in cutoff is the clamped 0.999999.
    p.pair.setTonePosition (0.5f, true);
    p.pair.settle();
    EXPECT_EQ (p.pair.lowpassPosition.getTargetValue(), 1.0f);
    EXPECT_NEAR (p.pair.highpass.cutoff, std::sqrt (25.0 * 1500.0), 0.01);
    EXPECT_NEAR (p.pair.lowpass.cutoff, cutoffAt (0.999999, 250.0, 17000.0), 17000.0 * relTol);
}

// The pass against the two filters' steps one sample at a time (high-pass, then low-pass, per
// channel, states flushed after each block): outputs and states to the bit over runs of blocks
// of every length from 0 up (the rounds of four and the samples left over fall at every
// position), at open, middle and extreme cutoffs, through loud, tiny, infinite and NaN samples,
// in stereo and mono.
TEST (FilterPair, ProcessIsTheFiltersStepsOneSampleAtATime)
{
    // Bitwise equality, with any NaN matching any NaN.
    const auto same = [] (float a, float b) { return std::isnan (a) ? std::isnan (b) : std::memcmp (&a, &b, sizeof (float)) == 0; };
    const juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };
    const auto ranges = FilterPair::Ranges::heldToNyquist (spec.sampleRate, 20.0f, 5000.0f, 60.0f, 18000.0f);

    const struct
    {
        float highpass, lowpass;
    } positions[] = { { 0.0f, 1.0f }, { 0.5f, 0.5f }, { 1.0f, 0.0f }, { 0.2f, 0.9f } };

    for (const auto& p : positions)
        for (const int channels : { 2, 1 })
        {
            FilterPair pair;
            pair.prepare (spec, ranges);
            pair.setPositionsNow (p.highpass, p.lowpass);
            // The coefficients are captured once. The positions never change below, so the
            // reference steps use the same G values as the pair.
            const float hg = pair.highpass.G, lg = pair.lowpass.G;
            // Reference states per channel, starting at zero like the freshly prepared pair's.
            float hs[2] = {}, ls[2] = {};

            juce::Random random (3);
            for (int n = 0; n <= 40; ++n)
            {
                // Block 0 still needs a buffer, so it gets one sample that is never read or
                // written.
                juce::AudioBuffer<float> a (channels, juce::jmax (n, 1));
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        a.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
                // Fixed blocks carry a huge value, a NaN on the last channel and minus infinity.
                // Block 35 is scaled down to tiny values.
                if (n == 13)
                    a.setSample (0, 5, 1.0e30f);
                if (n == 21)
                    a.setSample (channels - 1, 20, std::numeric_limits<float>::quiet_NaN());
                if (n == 30)
                    a.setSample (0, 0, -std::numeric_limits<float>::infinity());
                if (n == 35)
                    a.applyGain (1.0e-20f);
                // b keeps the input for the pair under test, while a is overwritten with the
                // reference output.
                auto b = a;

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        a.setSample (ch, i, OnePoleTpt::lowpassStep (OnePoleTpt::highpassStep (a.getSample (ch, i), hs[ch], hg), ls[ch], lg));
                // The reference flushes each state once after the block, not after each sample,
                // and the pair's states must match that.
                for (auto* s : { &hs[0], &hs[1], &ls[0], &ls[1] })
                    flushStateToZero (*s);
                pair.process (juce::dsp::AudioBlock<float> (b), n);

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        ASSERT_TRUE (same (b.getSample (ch, i), a.getSample (ch, i)))
                            << "positions " << p.highpass << " " << p.lowpass << " channels " << channels << " block " << n
                            << " sample " << i << ": " << b.getSample (ch, i) << " against " << a.getSample (ch, i);

                // Both channels' states are compared even in mono, so the unused channel's state
                // must stay at zero.
                for (int ch = 0; ch < 2; ++ch)
                {
                    ASSERT_TRUE (same (pair.highpass.state[ch], hs[ch])) << "block " << n;
                    ASSERT_TRUE (same (pair.lowpass.state[ch], ls[ch])) << "block " << n;
                }
            }
        }
}
