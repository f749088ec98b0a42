#include <gtest/gtest.h>

#include "NodeTestHarness.h"
#include "dsp/Mappings.h"
#include "fxnodes/dynamics/Compressor.h"

using namespace mbfx::nodes::dynamics;
using namespace mbfx::nodes;
using namespace mbfx::dsp;

namespace
{
    constexpr auto kCompType = EffectType::compressor;
    using nodetest::kRate;

    // Samples of the make-up ramp after construction: floor (0.001 fs).
    constexpr int kMakeupRamp = 44;

    float dbToGain (double db) { return (float) std::pow (10.0, db / 20.0); }

    Compressor& compOf (nodetest::NodeRunner& r) { return dynamic_cast<Compressor&> (r.getNode()); }

    // Both channels at the same constant value, so |L + R| is twice it.
    juce::AudioBuffer<float> constant (int numSamples, float value)
    {
        juce::AudioBuffer<float> b (2, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, numSamples);
        return b;
    }
}

// Threshold position onto -60..+6 dB of |L + R| (66 v^0.7 - 60 dB), from the first block on.
TEST (FxNodeComp, ThresholdMapsKnobOntoMinus60ToPlus6Decibels)
{
    const struct
    {
        float knob;
        double db;
    } cases[] = { { 0.0f, -60.0 }, { 0.5f, -19.37 }, { 1.0f, 6.0 } };

    for (const auto& c : cases)
    {
        // The threshold smoother ramps once per block over floor (0.001 fs) = 44 blocks.
        auto runner = nodetest::NodeRunner::ofType (kCompType, kRate, 64);
        runner.setKnob (0, c.knob);
        auto b = nodetest::silence (64 * 50);
        runner.process (b);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (compOf (runner).getThreshold()), c.db, 0.01) << "knob " << c.knob;
    }
}

// Attack 0.5 and Release 0.5 at 44.1 kHz: ta = 18.52 ms, tr = 189.28 ms. The first block
// already uses the running sample rate, and moving the knobs away and back gives the same.
TEST (FxNodeComp, TimeCoefficientsUseTheRunningSampleRateFromTheFirstBlock)
{
    auto runner = nodetest::NodeRunner::ofType (kCompType, kRate, 64);
    runner.setKnobs ({ 1.0f, 0.5f, 0.5f, 0.0f });
    auto b = nodetest::silence (64);
    runner.process (b);

    auto& comp = compOf (runner);
    EXPECT_NEAR (comp.getAttackCoefficient(), 0.998773f, 2.0e-6f);
    EXPECT_NEAR (comp.getReleaseCoefficient(), 0.999880f, 2.0e-6f);
    EXPECT_NEAR (comp.getDetectorCoefficient(), 0.999520f, 2.0e-6f);

    const float first[] = { comp.getAttackCoefficient(), comp.getReleaseCoefficient(), comp.getDetectorCoefficient() };

    // Away for a while, then back: each smoother ramps over floor (0.002 fs) = 88 blocks.
    auto longSilence = nodetest::silence (64 * 200);
    runner.setKnobs ({ 1.0f, 0.1f, 0.9f, 0.0f });
    runner.process (longSilence);
    EXPECT_NE (comp.getAttackCoefficient(), first[0]);
    runner.setKnobs ({ 1.0f, 0.5f, 0.5f, 0.0f });
    runner.process (longSilence);

    EXPECT_FLOAT_EQ (comp.getAttackCoefficient(), first[0]);
    EXPECT_FLOAT_EQ (comp.getReleaseCoefficient(), first[1]);
    EXPECT_FLOAT_EQ (comp.getDetectorCoefficient(), first[2]);
}

// Below the threshold the compressor is exactly the dry path (g stays 1), once the make-up
// smoother has come up from its constructor value 0 over floor (0.001 fs) samples.
TEST (FxNodeComp, BelowThresholdOutputEqualsInputExactly)
{
    const float thresholdKnobs[] = { 1.0f, 0.5f, 0.0f };

    for (float knob : thresholdKnobs)
    {
        const double thresholdDb = 66.0 * std::pow ((double) knob, 0.7) - 60.0;
        // Each channel peaks at 0.45 T, so |L + R| peaks at 0.9 T.
        const float amplitude = 0.45f * dbToGain (thresholdDb);

        auto runner = nodetest::NodeRunner::ofType (kCompType, kRate, 512);
        runner.setKnobs ({ knob, 0.5f, 0.5f, 0.0f });
        auto input = nodetest::sine (8192, 997.0, kRate, amplitude);
        auto output = input;
        runner.process (output, 300);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = kMakeupRamp; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "knob " << knob << " sample " << i;

        // The make-up ramp: gain (i + 1) / 44 on sample i.
        for (int i = 0; i < kMakeupRamp; i += 11)
            EXPECT_NEAR (output.getSample (0, i), input.getSample (0, i) * (float) (i + 1) / kMakeupRamp, 1.0e-6f);

        EXPECT_FLOAT_EQ (compOf (runner).getGain(), 1.0f);
    }
}

// Static curve: a steady level over the threshold settles at (env / T)^(1/R - 1), i.e. the
// overshoot in dB times 1/R - 1: -0.75 for ratio 4 and -0.9375 for ratio 16.
TEST (FxNodeComp, StaticGainReductionFollowsRatio)
{
    const double thresholdDb = -19.37; // Thresh 0.5
    const struct
    {
        float button;
        double slope;
    } ratios[] = { { 0.0f, 1.0 / 4.0 - 1.0 }, { 1.0f, 1.0 / 16.0 - 1.0 } };
    const double overshootsDb[] = { -6.0, 6.0, 12.0, 18.0 };

    for (const auto& ratio : ratios)
    {
        for (double over : overshootsDb)
        {
            // Small blocks: the knob smoothers step once per block (88 blocks for the attack).
            auto runner = nodetest::NodeRunner::ofType (kCompType, kRate, 64);
            runner.setKnobs ({ 0.5f, 0.0f, 0.5f, 0.0f }); // attack 0.3 ms: settles quickly
            runner.setButton (0, ratio.button);

            const float level = 0.5f * dbToGain (thresholdDb + over); // |L + R| = T + over
            auto b = constant (8192, level);
            runner.process (b);

            const double expectedDb = over > 0.0 ? over * ratio.slope : 0.0;
            const double gotDb = juce::Decibels::gainToDecibels ((double) b.getSample (0, 8191) / level);
            EXPECT_NEAR (gotDb, expectedDb, 0.02) << "ratio button " << ratio.button << ", " << over << " dB over";
            EXPECT_EQ (b.getSample (0, 8191), b.getSample (1, 8191));
        }
    }
}

// Level steps: the detector rises at once, so the gain falls towards its target with the
// attack time constant (1/e of the way left after ta, as exp (-1.0024)), and recovers with the
// release time constant once the level has dropped below the threshold.
TEST (FxNodeComp, AttackAndReleaseBallisticsOnLevelSteps)
{
    const double tauRemaining = std::exp (-1.0023934841156006);
    const double thresholdDb = -19.37;
    const struct
    {
        float attackKnob, releaseKnob;
    } settings[] = { { 0.5f, 0.5f }, { 0.25f, 0.3f }, { 0.75f, 0.1f } };

    for (const auto& s : settings)
    {
        const double ta = (0.3 + 99.7 * expCurve01 (s.attackKnob)) * 0.001 * kRate;
        const double tr = (8.0 + 992.0 * expCurve01 (s.releaseKnob)) * 0.001 * kRate;

        // Blocks of 64, so that the knob smoothers (at most 88 blocks) have settled in the lead-in.
        auto runner = nodetest::NodeRunner::ofType (kCompType, kRate, 64);
        runner.setKnobs ({ 0.5f, s.attackKnob, s.releaseKnob, 0.0f });

        // Quiet lead-in (below threshold), then a step 12 dB over the threshold.
        const int lead = 6400;
        const int loud = (int) (8.0 * ta) + 1;
        const float quiet = 0.5f * dbToGain (thresholdDb - 12.0);
        const float high = 0.5f * dbToGain (thresholdDb + 12.0);

        juce::AudioBuffer<float> b (2, lead + loud);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, i < lead ? quiet : high);
        runner.process (b);

        const double target = std::pow (10.0, 12.0 * -0.75 / 20.0);
        auto gainAt = [&] (int i) { return (double) b.getSample (0, i) / (i < lead ? quiet : high); };
        ASSERT_DOUBLE_EQ (gainAt (lead - 1), 1.0);

        const double remainingAtTa = (gainAt (lead + (int) std::lround (ta)) - target) / (1.0 - target);
        const double remainingAt2Ta = (gainAt (lead + (int) std::lround (2.0 * ta)) - target) / (1.0 - target);
        EXPECT_NEAR (remainingAtTa, tauRemaining, 0.004) << "attack knob " << s.attackKnob;
        EXPECT_NEAR (remainingAt2Ta, tauRemaining * tauRemaining, 0.004) << "attack knob " << s.attackKnob;
        EXPECT_NEAR (gainAt (lead + loud - 1), target, 0.002);

        // Release: step down to just below the threshold from a level 1 dB over it, so the
        // detector (four times faster than the gain) crosses the threshold almost at once.
        auto runner2 = nodetest::NodeRunner::ofType (kCompType, kRate, 64);
        runner2.setKnobs ({ 0.5f, 0.0f, s.releaseKnob, 0.0f });
        const float over1 = 0.5f * dbToGain (thresholdDb + 1.0);
        const float under = 0.5f * dbToGain (thresholdDb - 20.0);
        const int settle = 8192;
        const int tail = (int) (3.0 * tr);

        juce::AudioBuffer<float> c (2, settle + tail);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.getNumSamples(); ++i)
                c.setSample (ch, i, i < settle ? over1 : under);
        runner2.process (c);

        const double g0 = (double) c.getSample (0, settle - 1) / over1;
        EXPECT_NEAR (juce::Decibels::gainToDecibels (g0), -0.75, 0.01);
        auto deficitAt = [&] (double samplesAfterDrop) {
            const int i = settle + (int) std::lround (samplesAfterDrop);
            return (1.0 - (double) c.getSample (0, i) / under) / (1.0 - g0);
        };
        EXPECT_NEAR (deficitAt (tr), tauRemaining, 0.02) << "release knob " << s.releaseKnob;
        EXPECT_NEAR (deficitAt (2.0 * tr), tauRemaining * tauRemaining, 0.02) << "release knob " << s.releaseKnob;
    }
}

// Make-up gain: 12 v dB, reached after floor (0.001 fs) samples.
TEST (FxNodeComp, MakeupGainSpansZeroToTwelveDecibels)
{
    const struct
    {
        float knob;
        float gain;
    } cases[] = { { 0.0f, 1.0f }, { 0.5f, 1.99526f }, { 1.0f, 3.98107f } };

    for (const auto& c : cases)
    {
        auto runner = nodetest::NodeRunner::ofType (kCompType, kRate, 128);
        runner.setKnobs ({ 1.0f, 0.5f, 0.5f, c.knob });
        auto b = constant (256, 0.25f);
        runner.process (b);
        EXPECT_NEAR (b.getSample (0, 255) / 0.25f, c.gain, 1.0e-4f) << "knob " << c.knob;
        EXPECT_NEAR (b.getSample (1, kMakeupRamp) / 0.25f, c.gain, 1.0e-4f);
    }
}

// An infinite input sample drives the detector to infinity; it must not stay there (which
// would hold the gain at zero for good): after the block the detector restarts and the gain
// recovers with the release time.
TEST (FxNodeComp, InfiniteInputSampleDoesNotSilenceTheNodeForGood)
{
    auto runner = nodetest::NodeRunner::ofType (kCompType, kRate, 64);
    runner.setKnobs ({ 0.5f, 0.5f, 0.0f, 0.0f }); // release 8 ms once the smoother has settled

    auto b = nodetest::sine (44100, 440.0, kRate, 0.01f);
    b.setSample (0, 6000, std::numeric_limits<float>::infinity());
    runner.process (b);

    EXPECT_TRUE (std::isfinite (compOf (runner).getEnvelope()));
    const auto reference = nodetest::sine (44100, 440.0, kRate, 0.01f);
    for (int i = 22050; i < 44100; ++i)
        ASSERT_NEAR (b.getSample (1, i), reference.getSample (1, i), 1.0e-5f) << i;
}

TEST (FxNodeComp, SetParametersNowAppliesKnobsAndRatioAtOnce)
{
    auto runner = nodetest::NodeRunner::ofType (kCompType, kRate, 64);
    auto& comp = compOf (runner);
    comp.setParametersNow ({ 0.0f, 0.0f, 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f, 0.0f });

    EXPECT_NEAR (juce::Decibels::gainToDecibels (comp.getThreshold()), -60.0f, 0.01f);
    EXPECT_FLOAT_EQ (comp.getRatio(), 16.0f);
    // 0.3 ms attack: 13.23 samples.
    EXPECT_NEAR (comp.getAttackCoefficient(), std::exp (-1.0023934841156006 / 13.23), 1.0e-4);
}
