/*
 * Checks the scalar mapping helpers: a fast and a precise logarithmic range map, an exponential
 * 0..1 curve, periodic and window-like curve shapes that also seed JUCE lookup tables, a half-up
 * rounding and a guarded choice index. Most tests push a table of input and expected pairs through
 * one function, so a new case is one more row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <juce_dsp/juce_dsp.h>

#include "dsp/Mappings.h"

using namespace mbfx::dsp;

// The rows hold the fast exponential's own outputs to 1e-6, ends included: at x = 0 it gives
// 0.030134, not 0.03, while the midpoint stays near sqrt (0.03) ≈ 0.1732.
TEST (DspMappings, MapLogRangeUsesTheFastExponential)
{
    struct Case
    {
        float x, expected;
    };
    const Case cases[] = {
        { 0.0f, 0.030134f },
        { 0.25f, 0.072105f },
        { 0.5f, 0.173206f },
        { 0.75f, 0.416179f },
        { 1.0f, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (mapLogRange (c.x, 0.03f, 1.0f), c.expected, 1e-6) << c.x;

    // Not the exact 0.03 that min (max/min)^0 would give.
    EXPECT_GT (std::abs (mapLogRange (0.0f, 0.03f, 1.0f) - 0.03f), 1e-4f);
}

// The curve meets 0 at x = 0 but reaches only 0.99896 at x = 1, and the 5e-6 tolerance holds that
// shortfall.
TEST (DspMappings, ExpCurveRunsFromZeroToJustBelowOne)
{
    struct Case
    {
        float x, expected;
    };
    const Case cases[] = {
        { 0.0f, 0.0f },
        { 0.25f, 0.058671f },
        { 0.5f, 0.182744f },
        { 0.75f, 0.445094f },
        { 1.0f, 0.99896f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (expCurve01 (c.x), c.expected, 5e-6) << c.x;
}

TEST (DspMappings, CurveFunctionsAtTheirLandmarks)
{
    struct Case
    {
        const char* curve;
        float (*fn) (float);
        float x, expected;
    };
    // At x = 0.25 the squared triangle gives 0.25, its rising half at 0.5 squared; the clamped
    // form stays 1e-6 inside 0 and 1. Cosine and sine take their phase in cycles and repeat every
    // whole cycle, as the rows at 1.25, 1.5 and 2 show.
    const Case cases[] = {
        { "squared triangle", curveSquaredTriangle, 0.0f, 0.0f },
        { "squared triangle", curveSquaredTriangle, 0.25f, 0.25f },
        { "squared triangle", curveSquaredTriangle, 0.5f, 1.0f },
        { "squared triangle", curveSquaredTriangle, 1.0f, 0.0f },
        { "clamped squared triangle", curveClampedSquaredTriangle, 0.0f, 0.000001f },
        { "clamped squared triangle", curveClampedSquaredTriangle, 0.5f, 0.999999f },
        { "clamped squared triangle", curveClampedSquaredTriangle, 0.75f, 0.25f },
        { "raised cosine", curveRaisedCosine, 0.0f, 0.0f },
        { "raised cosine", curveRaisedCosine, 0.25f, 0.42f },
        { "raised cosine", curveRaisedCosine, 0.5f, 1.0f },
        { "raised cosine", curveRaisedCosine, 1.0f, 0.0f },
        { "cosine", curveCosine, 0.0f, 1.0f },
        { "cosine", curveCosine, 0.25f, 0.0f },
        { "cosine", curveCosine, 1.5f, -1.0f },
        { "sine", curveSine, 0.0f, 0.0f },
        { "sine", curveSine, 0.25f, 1.0f },
        { "sine", curveSine, 0.75f, -1.0f },
        { "sine", curveSine, 1.25f, 1.0f },
        { "sine", curveSine, 2.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.fn (c.x), c.expected, 2e-6) << c.curve << " at " << c.x;
}

TEST (DspMappings, SineCurveIsTheSineForNonNegativeInput)
{
    for (int i = 0; i <= 200; ++i)
    {
        const float x = (float) i / 100.0f;
        ASSERT_NEAR (curveSine (x), std::sin (juce::MathConstants<double>::twoPi * x), 1e-5) << x;
    }
}

TEST (DspMappings, TabulatedCurvesFollowTheirFunctions)
{
    // JUCE interpolates linearly between table points; 256 points over two cycles and 128 over one
    // keep both within 2e-3.
    juce::dsp::LookupTableTransform<float> sine (curveSine, 0.0f, 2.0f, 256);
    juce::dsp::LookupTableTransform<float> raised (curveRaisedCosine, 0.0f, 1.0f, 128);

    for (int i = 0; i <= 100; ++i)
    {
        const float x = (float) i / 50.0f;
        ASSERT_NEAR (sine (x), std::sin (juce::MathConstants<double>::twoPi * x), 2e-3) << x;
        ASSERT_NEAR (raised (x * 0.5f), curveRaisedCosine (x * 0.5f), 2e-3) << x;
    }
}

TEST (DspMappings, RoundHalfUp)
{
    struct Case
    {
        float x, expected;
    };
    // Halves go up: -0.5 gives 0 and -1.5 gives -1, where std::round would give -1 and -2.
    const Case cases[] = { { 0.5f, 1.0f }, { -0.5f, 0.0f }, { 1.49f, 1.0f }, { -1.5f, -1.0f }, { 2.5f, 3.0f }, { -2.51f, -3.0f } };

    for (const auto& c : cases)
        EXPECT_EQ (roundHalfUp (c.x), c.expected) << c.x;
}

TEST (DspMappings, PreciseLogRangeUsesTheTrueExponential)
{
    // At x = 0.5 the map gives the geometric mean of its ends, sqrt (20 x 1500) ≈ 173.2.
    EXPECT_NEAR (mapLogRangePrecise (0.0f, 20.0f, 1500.0f), 20.0, 1e-3);
    EXPECT_NEAR (mapLogRangePrecise (1.0f, 20.0f, 1500.0f), 1500.0, 1e-1);
    EXPECT_NEAR (mapLogRangePrecise (0.5f, 20.0f, 1500.0f), std::sqrt (20.0 * 1500.0), 2e-3);
    // Also where the fast approximation used for times drifts off.
    EXPECT_NEAR (mapLogRangePrecise (0.25f, 200.0f, 16000.0f), 200.0 * std::pow (80.0, 0.25), 1e-2);
    EXPECT_NEAR (mapLogRangePrecise (0.0f, 0.03f, 1.0f), 0.03, 1e-7);
}

TEST (DspMappings, ChoiceIndexTruncatesHoldsAndRejectsNonFiniteValues)
{
    struct Case
    {
        float value;
        int expected;
    };
    // Values truncate toward zero, so -2.7 gives -2; magnitudes stop at 1000000, and infinities
    // and NaN give 0.
    const Case cases[] = {
        { 0.0f, 0 },
        { 3.0f, 3 },
        { 3.9f, 3 },
        { -0.5f, 0 },
        { -2.7f, -2 },
        { 22.0f, 22 },
        { 5.0e9f, 1000000 },
        { -5.0e9f, -1000000 },
        { std::numeric_limits<float>::infinity(), 0 },
        { -std::numeric_limits<float>::infinity(), 0 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (choiceIndex (c.value), c.expected) << c.value;
}
