#include <gtest/gtest.h>

#include "NodeTestHarness.h"
#include "dsp/Mappings.h"
#include "fxnodes/dynamics/Gate.h"

using namespace mbfx::nodes::dynamics;
using namespace mbfx::nodes;
using namespace mbfx::dsp;

namespace
{
    constexpr auto kGateType = EffectType::gate;
    using nodetest::kRate;
    using nodetest::kFadeInSamples;

    Gate& gateOf (nodetest::NodeRunner& r) { return dynamic_cast<Gate&> (r.getNode()); }

    double attackSamples (float knob) { return (0.5 + 499.5 * expCurve01 (knob)) * 0.001 * kRate; }
    double releaseSamples (float knob) { return (15.0 + 1485.0 * expCurve01 (knob)) * 0.001 * kRate; }
}

TEST (FxNodeGate, KnobsMapOntoThresholdAttackReleaseAndHold)
{
    const struct
    {
        float knob;
        double thresholdDb;
        double attackMs;
        double releaseMs;
    } cases[] = {
        { 0.0f, -60.0, 0.5, 15.0 },
        { 0.5f, -23.07, 91.78, 286.37 },
        { 1.0f, 0.0, 0.5 + 499.5 * 0.99896, 15.0 + 1485.0 * 0.99896 },
    };

    for (const auto& c : cases)
    {
        // The smoothers step once per block: 44 blocks (threshold) and 88 (times) at 44.1 kHz.
        auto runner = nodetest::NodeRunner::ofType (kGateType, kRate, 64);
        runner.setKnobs ({ c.knob, c.knob, c.knob, 0.0f });
        auto b = nodetest::silence (64 * 100);
        runner.process (b);

        auto& gate = gateOf (runner);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (gate.getThreshold()), c.thresholdDb, 0.01) << c.knob;
        EXPECT_NEAR (1.0 / gate.getAttackStep(), c.attackMs * 0.001 * kRate, 0.02 * kRate * 0.001) << c.knob;
        EXPECT_NEAR (1.0 / gate.getReleaseStep(), c.releaseMs * 0.001 * kRate, 0.02 * kRate * 0.001) << c.knob;
        EXPECT_NEAR (gate.getHoldLength(), c.releaseMs * 0.001 * kRate, 1.0) << c.knob;
    }

    // The documented hold of Release 0.5 at 44.1 kHz.
    auto runner = nodetest::NodeRunner::ofType (kGateType, kRate, 64);
    runner.setKnobs ({ 0.0f, 0.5f, 0.5f, 0.0f });
    auto b = nodetest::silence (64);
    runner.process (b);
    EXPECT_EQ (gateOf (runner).getHoldLength(), 12629);
}

// Defaults: -60 dB on |L + R|. A quieter signal never opens the gate.
TEST (FxNodeGate, StaysClosedAndSilentBelowThreshold)
{
    auto runner = nodetest::NodeRunner::ofType (kGateType, kRate, 512);
    runner.setKnobs ({ 0.0f, 0.5f, 0.5f, 0.0f });
    auto b = nodetest::sine (30000, 500.0, kRate, 0.00049f); // |L + R| at most 0.00098
    runner.process (b);

    EXPECT_EQ (measure::peak (b), 0.0f);
    EXPECT_EQ (gateOf (runner).getState(), Gate::Closed);
}

// A burst over the threshold, then a level under it: the gain opens linearly within ta, stays
// at 1 for H samples after the drop, then closes linearly within tr (closed about 2 tr after
// the drop). A level reaching the threshold again while closing reopens from where it was.
TEST (FxNodeGate, OpenHoldCloseTimelineOnABurst)
{
    const float attackKnob = 0.25f, releaseKnob = 0.25f;
    const double ta = attackSamples (attackKnob);   // 1314.4 samples
    const double tr = releaseSamples (releaseKnob); // 4503.9 samples
    const int hold = (int) std::lround (tr);

    // Blocks of 64: the knob smoothers have settled (88 blocks) long before the burst.
    auto runner = nodetest::NodeRunner::ofType (kGateType, kRate, 64);
    runner.setKnobs ({ 0.5f, attackKnob, releaseKnob, 0.0f }); // threshold -23.07 dB

    // Silence past the input fade, a loud burst, a quiet stretch under the threshold, one loud
    // sample while the gate closes, quiet again.
    const float loud = 0.25f, quiet = 0.01f; // |L + R| 0.5 and 0.02 against T = 0.0702
    const int burstStart = kFadeInSamples + 100;
    const int drop = burstStart + 4000;
    const int reopen = drop + hold + 2000;
    const int total = reopen + 3 * (int) tr;

    juce::AudioBuffer<float> b (2, total);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < total; ++i)
            b.setSample (ch, i, i < burstStart ? 0.0f : (i < drop || i == reopen ? loud : quiet));
    const auto input = b;
    runner.process (b);

    auto gainAt = [&] (int i) { return b.getSample (0, i) / input.getSample (0, i); };
    const double sa = 1.0 / ta, sr = 1.0 / tr;

    // Opening: sample j of the burst gets (j + 1) sa.
    for (int j : { 0, 100, 657, 1300 })
        EXPECT_NEAR (gainAt (burstStart + j), (j + 1) * sa, 1.0e-4) << "opening, sample " << j;
    EXPECT_EQ (gainAt (burstStart + (int) std::ceil (ta)), 1.0f);
    EXPECT_EQ (gainAt (drop - 1), 1.0f);

    // Hold: H samples at full gain after the drop.
    EXPECT_EQ (gainAt (drop), 1.0f);
    EXPECT_EQ (gainAt (drop + hold - 1), 1.0f);

    // Closing: linear from 1 - sr.
    for (int m : { 0, 1000, 1999 })
        EXPECT_NEAR (gainAt (drop + hold + m), 1.0 - (m + 1) * sr, 1.0e-4) << "closing, step " << m;

    // Reopen from the current level: one attack step up from where the release had got to.
    const double levelBefore = 1.0 - 2000.0 * sr;
    EXPECT_NEAR (gainAt (reopen), levelBefore + sa, 1.0e-4);
    EXPECT_NEAR (gainAt (reopen + 1), levelBefore + 2.0 * sa, 1.0e-4);

    // Opening, then a new hold and close: fully closed about 2 tr after this last loud sample.
    const int reopenFull = reopen + (int) std::ceil ((1.0 - levelBefore) / sa);
    EXPECT_EQ (gainAt (reopenFull + 5), 1.0f);
    const int closedAt = reopenFull + hold + (int) std::ceil (tr) + 2;
    ASSERT_LT (closedAt, total);
    EXPECT_EQ (b.getSample (0, closedAt), 0.0f);
    EXPECT_GT (gainAt (closedAt - 200), 0.0f);
    EXPECT_EQ (gateOf (runner).getState(), Gate::Closed);
}

// After prepare the input fades in over floor (0.3 fs) samples, before the detector: a steady
// level twice the threshold opens the gate only once the fade has passed one half.
TEST (FxNodeGate, FadeInAfterPrepareLowersTheDetectedLevel)
{
    auto runner = nodetest::NodeRunner::ofType (kGateType, kRate, 64);
    runner.setKnobs ({ 0.5f, 0.0f, 0.5f, 0.0f }); // attack 0.5 ms
    const float t = std::pow (10.0f, (60.0f * std::pow (0.5f, 0.7f) - 60.0f) / 20.0f);

    // Silent while the threshold smoother comes up from -60 dB (44 blocks); the fade runs on.
    const int start = 3000;
    juce::AudioBuffer<float> b (2, 20000);
    b.clear();
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch, start), t, b.getNumSamples() - start); // |L + R| = 2T
    runner.process (b);

    const int half = kFadeInSamples / 2;
    EXPECT_EQ (b.getSample (0, half - 50), 0.0f);
    EXPECT_GT (b.getSample (0, half + 100), 0.0f);
    // Past the fade the gate is open and the input is whole again.
    EXPECT_FLOAT_EQ (b.getSample (1, 19999), t);
}

TEST (FxNodeGate, MakeupGainSpansZeroToTwelveDecibels)
{
    const struct
    {
        float knob;
        float gain;
    } cases[] = { { 0.0f, 1.0f }, { 1.0f, 3.98107f } };

    for (const auto& c : cases)
    {
        auto runner = nodetest::NodeRunner::ofType (kGateType, kRate, 64);
        runner.setKnobs ({ 0.0f, 0.0f, 0.5f, c.knob });
        auto b = nodetest::sine (kFadeInSamples + 2048, 1000.0, kRate, 0.25f);
        const auto input = b;
        runner.process (b);
        for (int i = kFadeInSamples + 100; i < b.getNumSamples(); i += 37)
            ASSERT_NEAR (b.getSample (0, i), c.gain * input.getSample (0, i), 1.0e-5f) << "knob " << c.knob;
    }
}
