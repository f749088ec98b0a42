/*
 * Tests SlewFollower, which moves one state per channel toward each input by the rise coefficient
 * when the input is above it and by the fall coefficient otherwise, writing the state back as the
 * output. Block processing serves the first two channels and flushes the states after the block;
 * coefficientFor turns a time in seconds and a sample rate into a coefficient.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/SlewFollower.h"

using namespace mbfx::dsp;

// With coefficient 0.1 the state reaches 1 - 0.9^n after n samples: 0.9015 after 22, 0.8906 after
// 21. The fall then multiplies by 0.999 each sample, so 0.9015 x 0.999^22 ≈ 0.882.
TEST (SlewFollower, RisesFastAndFallsSlowly)
{
    SlewFollower f;
    f.riseCoefficient = 0.1f;
    f.fallCoefficient = 0.001f;

    juce::AudioBuffer<float> b (1, 44);
    for (int i = 0; i < 22; ++i)
        b.setSample (0, i, 1.0f);
    for (int i = 22; i < 44; ++i)
        b.setSample (0, i, 0.0f);

    f.process (juce::dsp::AudioBlock<float> (b), 44);

    // 1 - 0.9^n: within 10 % of the step after 22 samples, not yet after 21.
    EXPECT_LT (b.getSample (0, 20), 0.9f);
    EXPECT_GE (b.getSample (0, 21), 0.9f);
    EXPECT_NEAR (b.getSample (0, 21), 1.0 - std::pow (0.9, 22), 1e-5);

    // Falling at 0.001 per sample: 22 samples later still above 0.88.
    EXPECT_NEAR (b.getSample (0, 43), (1.0 - std::pow (0.9, 22)) * std::pow (0.999, 22), 1e-5);
    EXPECT_GT (b.getSample (0, 43), 0.88f);
}

TEST (SlewFollower, ChannelsFollowSeparatelyAndOnlyTwoAreServed)
{
    SlewFollower f;
    f.riseCoefficient = 0.5f;
    f.fallCoefficient = 0.5f;

    juce::AudioBuffer<float> b (3, 2);
    b.clear();
    b.setSample (0, 0, 1.0f);
    b.setSample (1, 0, -1.0f);
    b.setSample (2, 0, 1.0f);
    f.process (juce::dsp::AudioBlock<float> (b), 2);

    EXPECT_FLOAT_EQ (b.getSample (0, 0), 0.5f);
    EXPECT_FLOAT_EQ (b.getSample (1, 0), -0.5f);
    EXPECT_FLOAT_EQ (b.getSample (0, 1), 0.25f);
    EXPECT_EQ (b.getSample (2, 0), 1.0f); // a third channel is left alone
    EXPECT_FLOAT_EQ (f.state[0], 0.25f);
    EXPECT_FLOAT_EQ (f.state[1], -0.25f);
}

TEST (SlewFollower, StatesAreFlushedAfterTheBlock)
{
    struct Case
    {
        float state;
        float expected;
    };
    const Case cases[] = {
        { 1.0e-8f, 0.0f },
        { 1.1e-8f, 1.1e-8f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::infinity(), 0.0f },
    };

    for (const auto& c : cases)
    {
        SlewFollower f;
        f.state[0] = f.state[1] = c.state;
        juce::AudioBuffer<float> b (2, 1);
        f.process (juce::dsp::AudioBlock<float> (b), 0);
        EXPECT_EQ (f.state[0], c.expected);
        EXPECT_EQ (f.state[1], c.expected);
    }
}

// The coefficient is one over the time in samples, 0.01 s at 48 kHz being 480 samples; 0.0001 s is
// only 4.8 samples, so it, zero and NaN all fall back to 0.1.
TEST (SlewFollower, CoefficientHasATenSampleFloor)
{
    EXPECT_FLOAT_EQ (SlewFollower::coefficientFor (0.01f, 48000.0f), 1.0f / 480.0f);
    EXPECT_FLOAT_EQ (SlewFollower::coefficientFor (0.0001f, 48000.0f), 0.1f);
    EXPECT_FLOAT_EQ (SlewFollower::coefficientFor (0.0f, 48000.0f), 0.1f);
    EXPECT_FLOAT_EQ (SlewFollower::coefficientFor (std::numeric_limits<float>::quiet_NaN(), 48000.0f), 0.1f);
}
