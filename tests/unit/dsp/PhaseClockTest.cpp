#include <gtest/gtest.h>

#include <cmath>

#include "dsp/PhaseClock.h"

using namespace mbfx::dsp;

namespace
{
    // Distance of two phases on the unit circle, so 0.9999999 and 0 count as equal.
    float phaseDistance (float a, float b)
    {
        const float d = std::abs (a - b);
        return juce::jmin (d, 1.0f - d);
    }

    int rampSteps (PhaseClock& clock)
    {
        clock.rate.setCurrentAndTargetValue (0.0f);
        clock.rate.setTargetValue (1.0f);
        int steps = 0;
        while (clock.rate.isSmoothing())
        {
            clock.rate.getNextValue();
            ++steps;
        }
        return steps;
    }
}

TEST (LfoPhaseClock, PrepareSetsRateRampPhaseAndBeatLength)
{
    struct Case
    {
        double rate;
        int steps;
        float samplesPerBeat;
    };
    const Case cases[] = {
        { 44100.0, 440, 22050.0f }, // floor (44100 x 0.01f): the float constant widens first
        { 48000.0, 479, 24000.0f },
        { 500.0, 9, 500.0f }, // runs at 1000 Hz
    };

    for (const auto& c : cases)
    {
        PhaseClock clock;
        clock.phase = 0.7f;
        clock.prepare ({ c.rate, 64, 2 });

        EXPECT_TRUE (clock.prepared);
        EXPECT_EQ (clock.phase, 0.0f);
        EXPECT_EQ (clock.sampleRate, juce::jmax (1000.0f, (float) c.rate));
        EXPECT_FLOAT_EQ (clock.invSampleRate, 1.0f / clock.sampleRate);
        EXPECT_EQ (clock.samplesPerBeat, c.samplesPerBeat);
        EXPECT_FALSE (clock.rate.isSmoothing());
        EXPECT_EQ (rampSteps (clock), c.steps) << c.rate;
    }
}

TEST (LfoPhaseClock, RenderWrapsAndReportsTheWrap)
{
    PhaseClock clock;
    clock.prepare ({ 1000.0, 64, 2 });
    clock.setRateNow (1.0f);
    clock.phase = 0.995f;

    juce::AudioBuffer<float> out (1, 10);
    juce::dsp::AudioBlock<float> block (out);
    EXPECT_TRUE (clock.render (block, 10));

    const float expected[10] = { 0.995f, 0.996f, 0.997f, 0.998f, 0.999f, 0.0f, 0.001f, 0.002f, 0.003f, 0.004f };
    for (int i = 0; i < 10; ++i)
        EXPECT_LT (phaseDistance (out.getSample (0, i), expected[i]), 1e-5f) << i;

    EXPECT_NEAR (clock.phase, 0.005f, 1e-5f);

    // No wrap in the next block.
    EXPECT_FALSE (clock.render (block, 10));
    EXPECT_NEAR (clock.phase, 0.015f, 1e-5f);
}

TEST (LfoPhaseClock, StereoOffsetMovesOnlyTheRightChannel)
{
    for (float stereo : { 0.25f, 0.0f })
    {
        PhaseClock clock;
        clock.prepare ({ 1000.0, 64, 2 });
        clock.setRateNow (50.0f);
        clock.phase = 0.6f;
        clock.stereoOffset.store (stereo);

        juce::AudioBuffer<float> out (2, 32);
        juce::dsp::AudioBlock<float> block (out);
        clock.render (block, 32);

        for (int i = 0; i < 32; ++i)
        {
            const float left = out.getSample (0, i);
            if (stereo == 0.0f)
                ASSERT_EQ (out.getSample (1, i), left);
            else
                ASSERT_FLOAT_EQ (out.getSample (1, i), std::fmod (left + stereo, 1.0f));
        }
    }
}

TEST (LfoPhaseClock, PhaseOffsetShiftsEveryChannel)
{
    PhaseClock clock;
    clock.prepare ({ 1000.0, 64, 2 });
    clock.setRateNow (100.0f);
    clock.phase = 0.5f;
    clock.phaseOffset = 0.75f;

    juce::AudioBuffer<float> out (2, 3);
    juce::dsp::AudioBlock<float> block (out);
    clock.render (block, 3);

    EXPECT_NEAR (out.getSample (0, 0), 0.25f, 1e-6f);
    EXPECT_NEAR (out.getSample (0, 1), 0.35f, 1e-6f);
    EXPECT_NEAR (out.getSample (1, 2), 0.45f, 1e-6f);
    // The offset is not part of the running phase.
    EXPECT_NEAR (clock.phase, 0.8f, 1e-6f);
}

TEST (LfoPhaseClock, GlidingRateAdvancesByEachRampStepAndContinuesAcrossBlocks)
{
    // At 1000 Hz the ramp has 9 steps: 10 Hz to 100 Hz in steps of 10 Hz.
    PhaseClock clock;
    clock.prepare ({ 1000.0, 64, 2 });
    clock.setRateNow (10.0f);
    clock.rate.setTargetValue (100.0f);

    juce::AudioBuffer<float> out (1, 5);
    juce::dsp::AudioBlock<float> block (out);

    const float first[5] = { 0.0f, 0.02f, 0.05f, 0.09f, 0.14f };
    clock.render (block, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (out.getSample (0, i), first[i], 1e-5f) << i;
    EXPECT_NEAR (clock.phase, 0.20f, 1e-5f);

    const float second[5] = { 0.20f, 0.27f, 0.35f, 0.44f, 0.54f };
    clock.render (block, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (out.getSample (0, i), second[i], 1e-5f) << i;
    EXPECT_NEAR (clock.phase, 0.64f, 1e-5f);

    // Steady 100 Hz from here: five samples advance 0.5 and wrap.
    EXPECT_TRUE (clock.render (block, 5));
    EXPECT_NEAR (clock.phase, 0.14f, 1e-5f);
}

TEST (LfoPhaseClock, NothingIsWrittenForEmptyBlocks)
{
    PhaseClock clock;
    clock.prepare ({ 48000.0, 64, 2 });
    clock.setRateNow (5.0f);
    clock.phase = 0.3f;

    juce::AudioBuffer<float> out (2, 4);
    out.clear();
    juce::dsp::AudioBlock<float> block (out);

    EXPECT_FALSE (clock.render (block, 0));
    EXPECT_FALSE (clock.render (block, -3));
    EXPECT_EQ (clock.phase, 0.3f);
    EXPECT_EQ (out.getSample (0, 0), 0.0f);
}

TEST (LfoPhaseClock, ZeroRateDoesNotMoveOrWrap)
{
    PhaseClock clock;
    clock.prepare ({ 48000.0, 64, 2 });
    clock.setRateNow (0.0f);
    clock.phase = 0.4f;

    juce::AudioBuffer<float> out (2, 16);
    juce::dsp::AudioBlock<float> block (out);
    EXPECT_FALSE (clock.render (block, 16));
    EXPECT_EQ (clock.phase, 0.4f);
}

TEST (LfoPhaseClock, RateThatIsNotANumberStopsTheClockInsteadOfPoisoningIt)
{
    PhaseClock clock;
    clock.prepare ({ 48000.0, 64, 2 });
    clock.setRateNow (std::numeric_limits<float>::quiet_NaN());
    clock.phase = 0.4f;

    juce::AudioBuffer<float> out (2, 16);
    juce::dsp::AudioBlock<float> block (out);
    clock.render (block, 16);

    EXPECT_EQ (clock.phase, 0.4f);
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE (std::isfinite (out.getSample (0, i)));

    clock.setRateNow (4800.0f);
    clock.render (block, 5);
    EXPECT_NEAR (clock.phase, 0.9f, 1e-5f);
}

// With the rate standing, every written phase is the start phase with the step added sample by
// sample, each sum wrapped as fmod (x, 1) wraps it, then the offsets added and wrapped the same
// way; stepPhase gives the running phase any number of samples on. Starts at the edges of the
// unit range and beyond it, offsets near 1 and steps near 1 included.
TEST (LfoPhaseClock, SteadyPhasesAreTheWrappedRunningSumToTheBit)
{
    struct Case
    {
        float start, hz, offset, stereo;
    };
    const Case cases[] = {
        { 0.0f, 3.7f, 0.0f, 0.0f },
        { 0.999f, 301.0f, 0.0f, 0.45f },
        { 1.0f, 47.0f, 0.9999f, 0.0f },
        { 0.3f, 900.0f, 0.75f, 0.5f },
        { 0.25f, 999.9f, 0.5f, 0.9f }, // a step just below 1 at 1000 Hz
        { 2.5f, 10.0f, 0.0f, 0.3f },   // a start beyond the unit range
        { -0.25f, 10.0f, 0.2f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "start " << c.start << " rate " << c.hz << " offset " << c.offset
                                         << " stereo " << c.stereo);
        PhaseClock clock;
        clock.prepare ({ 1000.0, 64, 2 });
        clock.setRateNow (c.hz);
        clock.phase = c.start;
        clock.phaseOffset = c.offset;
        clock.stereoOffset.store (c.stereo);

        constexpr int n = 61;
        juce::AudioBuffer<float> out (2, n);
        juce::dsp::AudioBlock<float> block (out);
        clock.render (block, n);

        const float step = c.hz * clock.invSampleRate;
        float p = c.start;
        for (int i = 0; i < n; ++i)
        {
            const float left = c.offset == 0.0f ? p : std::fmod (p + c.offset, 1.0f);
            const float right = c.stereo == 0.0f ? left : std::fmod (left + c.stereo, 1.0f);
            ASSERT_EQ (out.getSample (0, i), left) << "sample " << i;
            ASSERT_EQ (out.getSample (1, i), right) << "sample " << i;
            ASSERT_EQ (PhaseClock::stepPhase (c.start, step, i), p) << "sample " << i;
            p = std::fmod (p + step, 1.0f);
        }

        // The block's end phase comes from its start in one step.
        EXPECT_EQ (clock.phase, std::fmod ((float) n * step + c.start, 1.0f));
    }
}

// A reader may skip clamping the phases when the clock says they stay in [0, 1]; the answer
// must hold for everything render then writes, and be no where a phase could leave the range.
TEST (LfoPhaseClock, UnitRangePromiseHoldsForWhatRenderWrites)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float start, hz, offset, stereo;
        bool ramp, inRange;
    };
    const Case cases[] = {
        { 0.0f, 20.0f, 0.0f, 0.0f, false, true },
        { 1.0f, 999.0f, 0.9999f, 0.45f, false, true },
        { nan, 5.0f, 0.0f, 0.0f, false, true },   // render starts such a phase at 0
        { 0.5f, 20.0f, 0.0f, 0.0f, true, false }, // a ramping rate
        { 1.5f, 20.0f, 0.0f, 0.0f, false, false },
        { -0.1f, 20.0f, 0.0f, 0.0f, false, false },
        { 0.5f, 1000.0f, 0.0f, 0.0f, false, false }, // a step of a whole cycle
        { 0.5f, -20.0f, 0.0f, 0.0f, false, false },
        { 0.5f, nan, 0.0f, 0.0f, false, false },
        { 0.5f, 20.0f, 1.0f, 0.0f, false, false },
        { 0.5f, 20.0f, 0.0f, -0.25f, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "start " << c.start << " rate " << c.hz << " offset " << c.offset
                                         << " stereo " << c.stereo << " ramp " << c.ramp);
        PhaseClock clock;
        clock.prepare ({ 1000.0, 64, 2 });
        clock.setRateNow (c.hz);
        if (c.ramp)
            clock.rate.setTargetValue (2.0f * c.hz);
        clock.phase = c.start;
        clock.phaseOffset = c.offset;
        clock.stereoOffset.store (c.stereo);

        EXPECT_EQ (clock.rendersInUnitRange(), c.inRange);

        if (c.inRange)
        {
            juce::AudioBuffer<float> out (2, 64);
            juce::dsp::AudioBlock<float> block (out);
            for (int b = 0; b < 4; ++b)
            {
                ASSERT_TRUE (clock.rendersInUnitRange());
                clock.render (block, 64);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 64; ++i)
                        ASSERT_TRUE (out.getSample (ch, i) >= 0.0f && out.getSample (ch, i) <= 1.0f) << ch << " " << i;
            }
        }
    }
}

// advance, and advanceByStep with the step taken from the standing rate, leave the phase where
// render leaves it, to the bit: within the unit range, across a wrap, from starts outside it or
// not a number, with sums past 2 and with a rate that is not a number (which stops the clock).
TEST (LfoPhaseClock, AdvanceEndsWhereRenderEnds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float start, hz;
        int n;
    };
    const Case cases[] = {
        { 0.0f, 0.44721f, 32 },
        { 0.99f, 20.0f, 480 }, // wraps
        { 0.7f, 900.0f, 61 },  // sums far past 2
        { 1.0f, 0.0f, 5 },
        { -0.25f, 10.0f, 16 },
        { 2.5f, 10.0f, 16 },
        { nan, 5.0f, 16 },
        { inf, 5.0f, 16 },
        { 0.4f, nan, 16 },
        { 0.4f, inf, 16 },
        { 0.4f, 3.0e38f, 64 }, // a step of far more cycles than a float counts exactly
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "start " << c.start << " rate " << c.hz << " n " << c.n);
        PhaseClock rendered, advanced, stepped;
        for (auto* clock : { &rendered, &advanced, &stepped })
        {
            clock->prepare ({ 1000.0, 512, 1 });
            clock->setRateNow (c.hz);
            clock->phase = c.start;
        }

        juce::AudioBuffer<float> out (1, c.n);
        juce::dsp::AudioBlock<float> block (out);
        const float step = stepped.rate.getCurrentValue() * stepped.invSampleRate;
        for (int b = 0; b < 3; ++b)
        {
            rendered.render (block, c.n);
            advanced.advance (c.n);
            stepped.advanceByStep (c.n, step);
            ASSERT_EQ (advanced.phase, rendered.phase) << "block " << b;
            ASSERT_EQ (stepped.phase, rendered.phase) << "block " << b;
            ASSERT_EQ (advanced.rate.getCurrentValue(), rendered.rate.getCurrentValue());
            ASSERT_EQ (stepped.rate.getCurrentValue(), rendered.rate.getCurrentValue());
        }
    }
}
