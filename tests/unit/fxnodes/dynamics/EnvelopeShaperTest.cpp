#include <gtest/gtest.h>

#include "NodeTestHarness.h"
#include "fxnodes/dynamics/EnvelopeShaper.h"

using namespace mbfx::nodes::dynamics;
using namespace mbfx::nodes;

namespace
{
    constexpr auto kEnvShapeType = EffectType::envelopeShaper;
    using nodetest::kRate;
    using nodetest::kFadeInSamples;

    EnvelopeShaper& shaperOf (nodetest::NodeRunner& r) { return dynamic_cast<EnvelopeShaper&> (r.getNode()); }

    // A 220 Hz tone that starts at `onset` and, from `decayStart` on, decays by 60 dB per 0.2 s.
    juce::AudioBuffer<float> toneBurst (int numSamples, int onset, int decayStart)
    {
        juce::AudioBuffer<float> b (2, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            float env = i < onset ? 0.0f : 1.0f;
            if (i >= decayStart)
                env = (float) std::pow (10.0, -3.0 * (i - decayStart) / (0.2 * kRate));
            const float x = 0.3f * env * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / kRate);
            b.setSample (0, i, x);
            b.setSample (1, i, x);
        }
        return b;
    }

    double rmsRatio (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int start, int end)
    {
        return measure::rms (out, 0, start, end) / measure::rms (in, 0, start, end);
    }
}

// Attack and Sustain 0.5: both follower pairs are equal, the offset is 0 and the output is the
// input times the output gain (0 dB at 0, +12 dB at 1), exactly, once the fade-in is over.
TEST (FxNodeEnvShape, NeutralSettingsGiveTheInputTimesTheOutputGain)
{
    const struct
    {
        float knob;
        float gain;
    } cases[] = { { 0.0f, 1.0f }, { 0.5f, 1.99526f }, { 1.0f, 3.98107f } };

    for (const auto& c : cases)
    {
        auto runner = nodetest::NodeRunner::ofType (kEnvShapeType, kRate, 256);
        runner.setKnobs ({ 0.5f, 0.5f, c.knob, 0.0f });
        auto b = nodetest::whiteNoise (kFadeInSamples + 4096, 0.5f);
        const auto input = b;
        runner.process (b);

        const float exactGain = juce::Decibels::decibelsToGain (12.0f * c.knob);
        EXPECT_NEAR (exactGain, c.gain, 1.0e-4f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = kFadeInSamples; i < b.getNumSamples(); ++i)
                ASSERT_EQ (b.getSample (ch, i), input.getSample (ch, i) * exactGain) << "knob " << c.knob << " sample " << i;
    }
}

// After prepare the input fades in linearly over floor (0.3 fs) samples.
TEST (FxNodeEnvShape, InputFadesInOverThreeTenthsOfASecond)
{
    auto runner = nodetest::NodeRunner::ofType (kEnvShapeType, kRate, 512);
    runner.setKnobs ({ 0.5f, 0.5f, 0.0f, 0.0f });
    juce::AudioBuffer<float> b (2, kFadeInSamples + 100);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), 0.5f, b.getNumSamples());
    runner.process (b);

    for (int i : { 100, 3000, 6614, 10000, kFadeInSamples - 1 })
        EXPECT_NEAR (b.getSample (0, i), 0.5f * (float) (i + 1) / kFadeInSamples, 1.0e-4f) << i;
    EXPECT_EQ (b.getSample (1, kFadeInSamples + 50), 0.5f);
}

// Follower coefficients: Attack c >= 0.5 gives A1 = 10^-1.5, A2 = 10^(1 - 5c); below, with
// c = 0.99 v + 0.005, A1 = 10^(5c - 4), A2 = 10^-1.5. Sustain c >= 0.5 gives S1 = 1 - 10^-4.5,
// S2 = 1 - 10^(2.7c - 5.85); below, with c = 0.98 v + 0.01, S1 = 1 - 10^(-3.15 - 2.7c).
TEST (FxNodeEnvShape, KnobsMapOntoFollowerCoefficients)
{
    const struct
    {
        float attack, sustain;
        double a1, a2, s1, s2;
    } cases[] = {
        { 0.5f, 0.5f, 0.0316228, 0.0316228, 1.0 - 3.16228e-5, 1.0 - 3.16228e-5 },
        { 1.0f, 1.0f, 0.0316228, 1.0e-4, 1.0 - 3.16228e-5, 1.0 - std::pow (10.0, -3.15) },
        { 0.0f, 0.0f, std::pow (10.0, 5.0 * 0.005 - 4.0), 0.0316228, 1.0 - std::pow (10.0, -3.15 - 2.7 * 0.01), 1.0 - 3.16228e-5 },
        { 0.25f, 0.75f, std::pow (10.0, 5.0 * (0.99 * 0.25 + 0.005) - 4.0), 0.0316228,
          1.0 - 3.16228e-5, 1.0 - std::pow (10.0, 2.7 * 0.75 - 5.85) },
    };

    for (const auto& c : cases)
    {
        // The smoothers ramp over floor (0.0001 fs) = 4 blocks.
        auto runner = nodetest::NodeRunner::ofType (kEnvShapeType, kRate, 64);
        runner.setKnobs ({ c.attack, c.sustain, 0.0f, 0.0f });
        auto b = nodetest::silence (64 * 5);
        runner.process (b);

        auto& node = shaperOf (runner);
        EXPECT_NEAR (node.getAttackFast(), c.a1, c.a1 * 1.0e-4) << c.attack;
        EXPECT_NEAR (node.getAttackSlow(), c.a2, c.a2 * 1.0e-4) << c.attack;
        EXPECT_NEAR (node.getSustainSlow(), c.s1, 1.0e-7) << c.sustain;
        EXPECT_NEAR (node.getSustainFast(), c.s2, 1.0e-7) << c.sustain;
    }
}

// Attack above 0.5 emphasises onsets, below 0.5 softens them; Sustain above 0.5 lengthens
// decaying tails, below 0.5 shortens them.
TEST (FxNodeEnvShape, AttackShapesOnsetsAndSustainShapesTails)
{
    const int onset = kFadeInSamples + 1000;
    const int decayStart = onset + 8000;
    const int total = decayStart + 8000;
    const auto input = toneBurst (total, onset, decayStart);

    auto run = [&] (float attack, float sustain) {
        auto runner = nodetest::NodeRunner::ofType (kEnvShapeType, kRate, 256);
        runner.setKnobs ({ attack, sustain, 0.0f, 0.0f });
        auto b = input;
        runner.process (b);
        return b;
    };

    const int onsetEnd = onset + 441; // first 10 ms of the tone
    const int tailStart = decayStart + 2205, tailEnd = decayStart + 6615;

    const auto punchy = run (1.0f, 0.5f);
    const auto soft = run (0.0f, 0.5f);
    EXPECT_GT (rmsRatio (punchy, input, onset, onsetEnd), 1.2);
    EXPECT_LT (rmsRatio (soft, input, onset, onsetEnd), 0.9);

    const auto longTail = run (0.5f, 1.0f);
    const auto shortTail = run (0.5f, 0.0f);
    EXPECT_GT (rmsRatio (longTail, input, tailStart, tailEnd), 1.2);
    EXPECT_LT (rmsRatio (shortTail, input, tailStart, tailEnd), 0.9);

    for (const auto* out : { &punchy, &soft, &longTail, &shortTail })
        EXPECT_LT (measure::peak (*out), 3.0f);
}

// A block that ends with the fast attack follower below 1e-10 clears every follower and both
// pre-filter states to exactly 0.
TEST (FxNodeEnvShape, StatesClearToExactZeroOnceTheSignalHasDied)
{
    auto runner = nodetest::NodeRunner::ofType (kEnvShapeType, kRate, 512);
    runner.setKnobs ({ 1.0f, 1.0f, 0.0f, 0.0f });
    auto& node = shaperOf (runner);

    // A faint block: the followers rise, but e1 stays below 1e-10.
    auto faint = nodetest::whiteNoise (512, 1.0e-9f);
    runner.process (faint);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (node.getFollower (k), 0.0f) << k;
    EXPECT_EQ (node.getPreFilter (0), 0.0f);
    EXPECT_EQ (node.getPreFilter (1), 0.0f);

    // A loud signal, then silence until e1 (decay 0.9996 per sample) has fallen below 1e-10.
    auto loud = nodetest::whiteNoise (kFadeInSamples + 2000, 0.5f);
    runner.process (loud);
    EXPECT_GT (node.getFollower (0), 0.0f);
    auto quiet = nodetest::silence (80000);
    runner.process (quiet);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (node.getFollower (k), 0.0f) << k;
    EXPECT_EQ (node.getPreFilter (0), 0.0f);
}

// A sample that is not a number must not stick in the pre-filter or the followers: at neutral
// settings the offset is 0, and 0 times a stuck NaN would break the output for good.
TEST (FxNodeEnvShape, NotANumberInputSampleDoesNotBreakLaterBlocks)
{
    auto runner = nodetest::NodeRunner::ofType (kEnvShapeType, kRate, 256);
    runner.setKnobs ({ 0.5f, 0.5f, 0.0f, 0.0f });

    auto b = nodetest::whiteNoise (kFadeInSamples + 4096, 0.5f);
    const auto input = b;
    b.setSample (0, kFadeInSamples + 10, std::numeric_limits<float>::quiet_NaN());
    b.setSample (1, kFadeInSamples + 600, std::numeric_limits<float>::infinity());
    runner.process (b);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = kFadeInSamples + 1024; i < b.getNumSamples(); ++i)
            ASSERT_EQ (b.getSample (ch, i), input.getSample (ch, i)) << ch << " " << i;
}
