#include <gtest/gtest.h>

#include "NodeTestHarness.h"
#include "fxnodes/nonlinear/Clipper.h"

using namespace mbfx::nodes::nonlinear;
using namespace mbfx::nodes;

namespace
{
    constexpr auto kClipperType = EffectType::clipper;
    using nodetest::kRate;
    using nodetest::kFadeInSamples;

    Clipper& clipperOf (nodetest::NodeRunner& r) { return dynamic_cast<Clipper&> (r.getNode()); }

    // The curve at gain 1 for each value.
    std::vector<float> curveOf (const std::vector<float>& values)
    {
        juce::AudioBuffer<float> b (1, (int) values.size());
        for (size_t i = 0; i < values.size(); ++i)
            b.setSample (0, (int) i, values[i]);
        clipperCurve (juce::dsp::AudioBlock<float> (b), 1.0f, b.getNumSamples());
        return { b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples() };
    }

    // Slope of the curve at 0: 0.42 (3 (pi/4 + 0.2447) (1 - 1.5) + 1.5 x 8 pi) + 0.4 x 9 pi.
    const double kCurveSlope = 0.42 * (3.0 * (juce::MathConstants<double>::pi / 4.0 + 0.2447) * (1.0 - 1.5) + 1.5 * 8.0 * juce::MathConstants<double>::pi)
                               + 0.4 * 9.0 * juce::MathConstants<double>::pi; // 26.494
}

TEST (FxNodeClipper, CurveValuesAreOddAndFoldOver)
{
    const struct
    {
        float d, y;
    } table[] = {
        { 0.0f, 0.0f },
        { 0.01f, 0.262f },
        { 0.02f, 0.505f },
        { 0.05f, 0.958f },
        { 0.1f, 0.425f },
        { 0.125f, -0.215f },
        { 0.2f, -0.824f },
        { 0.25f, 0.025f },
        { 0.3f, -0.680f },
        { 0.35f, -1.0f },
        { 0.5f, -1.0f },
        { 1.0f, -1.0f },
        { 10.0f, -1.0f },
    };

    std::vector<float> in;
    for (const auto& row : table)
    {
        in.push_back (row.d);
        in.push_back (-row.d);
    }
    const auto out = curveOf (in);

    for (size_t i = 0; i < std::size (table); ++i)
    {
        EXPECT_NEAR (out[2 * i], table[i].y, 0.001f) << "d = " << table[i].d;
        EXPECT_EQ (out[2 * i + 1], -out[2 * i]) << "d = " << -table[i].d;
    }

    // First zero crossing near 0.1167; the -1 plateau from about 0.306 on.
    const auto around = curveOf ({ 0.115f, 0.118f, 0.3065f, 0.32f, 0.4f, 0.7f });
    EXPECT_GT (around[0], 0.0f);
    EXPECT_LT (around[1], 0.0f);
    for (size_t i = 2; i < around.size(); ++i)
        EXPECT_EQ (around[i], -1.0f);
}

// The curve's rational sines and exponential have no range reduction: unlimited, far up the
// plateau they would flip the polarity (+1 from d = 43.3) and then overflow into NaN (from
// about d = 1e5). The input is limited to the plateau first, so the output stays at -1.
TEST (FxNodeClipper, VeryLargeDriveStaysOnThePlateau)
{
    const std::vector<float> large { 43.3f, 50.0f, 1000.0f, 1.0e4f, 1.0e5f, 1.0e10f, 1.0e30f,
                                     std::numeric_limits<float>::infinity() };
    std::vector<float> in;
    for (float d : large)
    {
        in.push_back (d);
        in.push_back (-d);
    }
    const auto out = curveOf (in);

    for (size_t i = 0; i < large.size(); ++i)
    {
        EXPECT_EQ (out[2 * i], -1.0f) << "d = " << large[i];
        EXPECT_EQ (out[2 * i + 1], 1.0f) << "d = " << -large[i];
    }
}

TEST (FxNodeClipper, CurveNeverLeavesPlusMinusOne)
{
    std::vector<float> in;
    for (int i = -200000; i <= 200000; ++i)
        in.push_back ((float) i * 0.0005f); // -100..100
    for (float y : curveOf (in))
        ASSERT_TRUE (y >= -1.0f && y <= 1.0f) << y;
}

// Input gain: exp (ln 0.03 + (ln 0.999 - ln 0.03) v) from the knob, 0.1..0.999 with a lane;
// Level: -12..0 dB.
TEST (FxNodeClipper, KnobsMapOntoGainAndLevel)
{
    const struct
    {
        float knob;
        bool lane;
        float gain;
        float level;
    } cases[] = {
        { 0.0f, false, 0.03f, 0.251189f },
        { 0.5f, false, 0.173119f, 0.501187f },
        { 1.0f, false, 0.999f, 1.0f },
        // A lane clamps v to 0.0001..0.999999.
        { 0.0f, true, (float) (0.1 * std::pow (9.99, 0.0001)), (float) std::pow (10.0, (12.0 * 0.0001 - 12.0) / 20.0) },
        { 1.0f, true, (float) (0.1 * std::pow (9.99, 0.999999)), (float) std::pow (10.0, (12.0 * 0.999999 - 12.0) / 20.0) },
    };

    for (const auto& c : cases)
    {
        auto runner = nodetest::NodeRunner::ofType (kClipperType, kRate, 64);
        runner.setKnobs ({ c.knob, 0.0f, 1.0f, c.knob });
        if (c.lane)
        {
            runner.setLaneConstant (0, 0.0f);
            runner.setLaneConstant (3, 0.0f);
        }
        auto b = nodetest::silence (64);
        runner.process (b);
        EXPECT_NEAR (clipperOf (runner).getGainTarget(), c.gain, c.gain * 1.0e-4f) << c.knob << " lane " << c.lane;
        EXPECT_NEAR (clipperOf (runner).getLevelTarget(), c.level, 1.0e-5f) << c.knob << " lane " << c.lane;
    }
}

// Small signals pass at the curve's slope (26.49) times the input gain times the level.
TEST (FxNodeClipper, SmallSignalGainIsCurveSlopeTimesInputGainTimesLevel)
{
    const struct
    {
        float gainKnob, levelKnob;
        double expected;
    } cases[] = {
        { 0.0f, 1.0f, kCurveSlope * 0.03 },
        { 0.5f, 1.0f, kCurveSlope * std::sqrt (0.03 * 0.999) },
        { 0.0f, 0.0f, kCurveSlope * 0.03 * 0.251189 },
    };

    for (const auto& c : cases)
    {
        auto runner = nodetest::NodeRunner::ofType (kClipperType, kRate, 256);
        runner.setKnobs ({ c.gainKnob, 0.0f, 1.0f, c.levelKnob });
        auto b = nodetest::sine (kFadeInSamples + 8820, 1000.0, kRate, 0.0001f);
        const auto input = b;
        runner.process (b);

        const int from = kFadeInSamples + 2205;
        const double ratio = measure::rms (b, 0, from) / measure::rms (input, 0, from);
        EXPECT_NEAR (ratio, c.expected, c.expected * 0.003) << c.gainKnob << " / " << c.levelKnob;
    }
}

// Before the filters the curve keeps every sample within -1..1, whatever the input level (up to
// inputs that would overflow an unlimited curve into NaN); the 20 Hz high-pass can at most double a
// swing, the level stage adds nothing at 0 dB.
TEST (FxNodeClipper, OutputCeilingHoldsForHugeInputs)
{
    for (float amplitude : { 1.0f, 30.0f, 1.0e4f, 1.0e6f })
    {
        auto runner = nodetest::NodeRunner::ofType (kClipperType, kRate, 512);
        runner.setKnobs ({ 1.0f, 0.0f, 1.0f, 1.0f });
        auto b = nodetest::sine (22050, 97.0, kRate, amplitude);
        runner.process (b);
        for (int i = 0; i < b.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (b.getSample (0, i))) << amplitude << " sample " << i;
        EXPECT_LE (measure::peak (b), 2.0f) << amplitude;
        EXPECT_GT (measure::peak (b, kFadeInSamples), 0.9f) << amplitude;
    }
}
