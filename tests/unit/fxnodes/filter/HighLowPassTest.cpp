#include <gtest/gtest.h>

#include "NodeTestHarness.h"
#include "fxnodes/filter/HighLowPass.h"

using namespace mbfx::nodes;
using namespace mbfx::nodes::filter;

using nodetest::gainAt;

namespace
{
    constexpr auto hpLpType = EffectType::highLowPass;

    // Cutoffs of HP and LP knob values once their ramps have settled: positions clamped to
    // 0.00001..0.999999 over 20 Hz (HP) or 60 Hz (LP) .. min (18 kHz, fs / 2); a top at Nyquist
    // runs held just under it.
    double hpCutoff (double knob, double fs)
    {
        const double p = juce::jlimit (0.00001, 0.999999, knob);
        return measure::heldCutoff (std::exp (std::log (20.0) + (std::log (std::min (18000.0, fs / 2)) - std::log (20.0)) * p), fs);
    }

    double lpCutoff (double knob, double fs)
    {
        const double p = juce::jlimit (0.00001, 0.999999, knob);
        return measure::heldCutoff (std::exp (std::log (60.0) + (std::log (std::min (18000.0, fs / 2)) - std::log (60.0)) * p), fs);
    }

    void settleCutoffs (nodetest::NodeRunner& runner, double fs)
    {
        auto s = nodetest::silence ((int) (0.3 * fs));
        runner.process (s, 64);
    }
}

// The high-pass then the low-pass, each a bilinear one-pole at its mapped cutoff, then the
// output gain (12 x Gain dB): magnitudes at and around both cutoffs.
TEST (FxNodeHpLp, MagnitudeIsTheProductOfBothOnePolesAndTheGain)
{
    struct Case
    {
        double fs;
        float hp, lp, gain;
        double f;
    };
    const Case cases[] = {
        { 48000.0, 0.0f, 1.0f, 0.0f, 1000.0 }, // wide open: 20 Hz .. 18 kHz, unity gain
        { 48000.0, 0.0f, 1.0f, 1.0f, 1000.0 }, // +12 dB
        { 48000.0, 0.0f, 1.0f, 0.5f, 1000.0 }, // +6 dB
        { 44100.0, 0.5f, 1.0f, 0.0f, 600.0 },  // HP knob 0.5: sqrt (20 x 18000) = 600 Hz
        { 44100.0, 0.5f, 1.0f, 0.0f, 300.0 },
        { 44100.0, 0.5f, 1.0f, 0.0f, 1200.0 },
        { 44100.0, 0.0f, 0.5f, 0.0f, 1039.23 }, // LP knob 0.5: sqrt (60 x 18000) Hz
        { 44100.0, 0.0f, 0.5f, 0.0f, 519.6 },
        { 44100.0, 0.0f, 0.5f, 0.0f, 4156.9 },
        { 96000.0, 0.3f, 0.6f, 0.25f, 800.0 },
        { 22050.0, 0.0f, 1.0f, 0.0f, 9000.0 }, // top of the range capped below Nyquist
    };

    for (const auto& c : cases)
    {
        nodetest::NodeRunner runner (createEffectNode (hpLpType), c.fs, 64);
        runner.setKnobs ({ c.hp, c.lp, c.gain, 0.0f });
        settleCutoffs (runner, c.fs);

        const double expected = measure::onePoleHighpass (c.f, hpCutoff (c.hp, c.fs), c.fs)
                                * measure::onePoleLowpass (c.f, lpCutoff (c.lp, c.fs), c.fs)
                                * std::pow (10.0, 12.0 * c.gain / 20.0);
        EXPECT_NEAR (gainAt (runner, c.f, c.fs, 0.4, 64), expected, expected * 2.0e-3)
            << c.fs << " Hz, HP " << c.hp << ", LP " << c.lp << ", Gain " << c.gain << ", at " << c.f;
    }
}

TEST (FxNodeHpLp, EachCutoffIsThreeDecibelsDown)
{
    for (double fs : { 44100.0, 48000.0 })
        for (float knob : { 0.25f, 0.5f, 0.75f })
        {
            nodetest::NodeRunner hpRunner (createEffectNode (hpLpType), fs, 64);
            hpRunner.setKnobs ({ knob, 1.0f, 0.0f, 0.0f });
            settleCutoffs (hpRunner, fs);
            const double fh = hpCutoff (knob, fs);
            const double hpDb = measure::decibels (gainAt (hpRunner, fh, fs) / measure::onePoleLowpass (fh, lpCutoff (1.0, fs), fs));
            EXPECT_NEAR (hpDb, -3.0103, 0.02) << "HP " << knob << " at " << fs;

            nodetest::NodeRunner lpRunner (createEffectNode (hpLpType), fs, 64);
            lpRunner.setKnobs ({ 0.0f, knob, 0.0f, 0.0f });
            settleCutoffs (lpRunner, fs);
            const double fl = lpCutoff (knob, fs);
            const double lpDb = measure::decibels (gainAt (lpRunner, fl, fs) / measure::onePoleHighpass (fl, hpCutoff (0.0, fs), fs));
            EXPECT_NEAR (lpDb, -3.0103, 0.02) << "LP " << knob << " at " << fs;
        }
}

// The gain steps once per sample over floor (fs x 1 ms) samples: Gain 0 -> 1 multiplies the
// filtered signal by a line from 1 to 3.98107 over 48 samples at 48 kHz.
TEST (FxNodeHpLp, GainRampsPerSampleOverOneMillisecond)
{
    const double fs = 48000.0;
    const int rampSamples = 48;
    const float top = std::pow (10.0f, 12.0f / 20.0f);

    auto makeRunner = [fs] {
        auto r = std::make_unique<nodetest::NodeRunner> (createEffectNode (hpLpType), fs, 256);
        r->setKnobs ({ 0.0f, 1.0f, 0.0f, 0.0f });
        settleCutoffs (*r, fs);
        return r;
    };

    auto ramped = makeRunner();
    auto reference = makeRunner();

    auto input = nodetest::sine (256, 3000.0, fs, 0.5f);
    auto a = input, b = input;
    ramped->setKnob (2, 1.0f);
    ramped->process (a);
    reference->process (b);

    for (int i = 0; i < 256; ++i)
    {
        const float ref = b.getSample (0, i);
        if (std::abs (ref) < 0.05f)
            continue;
        const float expectedGain = i < rampSamples ? 1.0f + (top - 1.0f) * (float) (i + 1) / rampSamples : top;
        EXPECT_NEAR (a.getSample (0, i) / ref, expectedGain, 1.0e-4f) << "sample " << i;
    }
}

// At 36 kHz and below the LP range ends at Nyquist, where prepare puts the cutoff of LP 1: the
// filters stay stable and the output of a full-scale noise never exceeds what a pair of one-
// poles at +12 dB can give.
TEST (FxNodeHpLp, StaysStableWhereTheTopOfTheRangeIsNyquist)
{
    for (double fs : { 22050.0, 24000.0, 32000.0, 36000.0 })
    {
        nodetest::NodeRunner runner (createEffectNode (hpLpType), fs, 128);
        runner.setKnobs ({ 1.0f, 1.0f, 1.0f, 0.0f });
        auto noise = nodetest::whiteNoise ((int) (0.25 * fs));
        runner.process (noise, 128);

        EXPECT_TRUE (std::isfinite (measure::peak (noise))) << fs;
        EXPECT_LT (measure::peak (noise), 2.0f * 3.98107f) << fs;

        auto& node = dynamic_cast<HighLowPass&> (runner.getNode());
        EXPECT_LT (node.filters.lowpass.G, 1.0f) << fs;
        EXPECT_LT (node.filters.highpass.G, 1.0f) << fs;
    }
}

TEST (FxNodeHpLp, LaneActivePositionsAreClampedInsideTheirRanges)
{
    const double fs = 48000.0;
    nodetest::NodeRunner runner (createEffectNode (hpLpType), fs, 64);
    runner.setKnobs ({ 0.5f, 0.5f, 0.5f, 0.0f });
    runner.setLaneConstant (0, 1.0f);
    runner.setLaneConstant (1, -1.0f);
    runner.setLaneConstant (2, 1.0f);
    settleCutoffs (runner, fs);

    auto& node = dynamic_cast<HighLowPass&> (runner.getNode());
    EXPECT_EQ (node.filters.highpassPosition.getTargetValue(), 0.999999f);
    EXPECT_EQ (node.filters.lowpassPosition.getTargetValue(), 0.00001f);
    EXPECT_NEAR (node.gain.getTargetValue(), 3.98107f, 1.0e-4f); // Gain lane clamped at 1
    EXPECT_NEAR (node.filters.highpass.cutoff, hpCutoff (0.999999, fs), 0.5);
    EXPECT_NEAR (node.filters.lowpass.cutoff, lpCutoff (0.00001, fs), 0.01);
}

TEST (FxNodeHpLp, ResetClearsBothFilterStates)
{
    nodetest::NodeRunner runner (createEffectNode (hpLpType), 48000.0, 64);
    runner.setKnobs ({ 0.5f, 0.5f, 0.0f, 0.0f });
    auto dc = nodetest::sine (64, 100.0, 48000.0, 1.0f);
    runner.process (dc);

    auto& node = dynamic_cast<HighLowPass&> (runner.getNode());
    EXPECT_NE (node.filters.lowpass.state[0], 0.0f);
    node.reset();
    EXPECT_EQ (node.filters.lowpass.state[0], 0.0f);
    EXPECT_EQ (node.filters.lowpass.state[1], 0.0f);
    EXPECT_EQ (node.filters.highpass.state[0], 0.0f);
    EXPECT_EQ (node.filters.highpass.state[1], 0.0f);
}
