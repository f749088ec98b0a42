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
    struct Case { double rate; int steps; float samplesPerBeat; };
    const Case cases[] = {
        { 44100.0, 440, 22050.0f },     // floor (44100 x 0.01f): the float constant widens first
        { 48000.0, 479, 24000.0f },
        { 500.0, 9, 500.0f },           // runs at 1000 Hz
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
