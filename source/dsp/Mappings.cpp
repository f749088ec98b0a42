/*
 * Maps normalised parameter values to frequencies, times and choice indices, and evaluates the
 * curve shapes nodes tabulate; every function is stateless and single precision.
 */
#include "dsp/Mappings.h"

#include <juce_dsp/juce_dsp.h>

namespace mbfx::dsp
{

using FastMath = juce::dsp::FastMathApproximations;

float mapLogRange (float x, float min, float max) noexcept
{
    // Only the exponential is approximated; the two logarithms are exact, so the error comes from
    // FastMath::exp alone.
    const float logMin = std::log (min);
    const float e = logMin + x * (std::log (max) - logMin);
    return FastMath::exp (e);
}

float mapLogRangePrecise (float x, float min, float max) noexcept
{
    const float logMin = std::log (min);
    return std::exp (logMin + (std::log (max) - logMin) * x);
}

float lowMidCrossoverHz (float x) noexcept
{
    // x = 0.5 gives the geometric mean, sqrt (50 x 1300) ≈ 255 Hz.
    return mapLogRangePrecise (x, 50.0f, 1300.0f);
}

float midHighCrossoverHz (float x) noexcept
{
    return mapLogRangePrecise (x, 1400.0f, 14000.0f);
}

int choiceIndex (float value) noexcept
{
    // Example: 2.7 gives 2 and -1.5 gives -1, since the cast truncates towards zero.
    return std::isfinite (value) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, value) : 0;
}

float expCurve01 (float x) noexcept
{
    static const float ln20 = std::log (20.0f);
    return (FastMath::exp (ln20 * x) - 1.0f) / 19.0f;
}

float curveSquaredTriangle (float x) noexcept
{
    const float t = 1.0f - 2.0f * std::abs (x - 0.5f);
    return t * t;
}

float curveClampedSquaredTriangle (float x) noexcept
{
    return juce::jlimit (0.000001f, 0.999999f, curveSquaredTriangle (x));
}

float curveRaisedCosine (float x) noexcept
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    return 0.46f - 0.5f * std::cos (twoPi * x) + 0.04f * std::cos (2.0f * twoPi * x);
}

float curveCosine (float x) noexcept
{
    return std::cos (juce::MathConstants<float>::twoPi * x);
}

float curveSine (float x) noexcept
{
    float y = x - 0.25f;
    // Example: x = 0 gives y = 0.75, and cos (1.5 pi) = 0 matches sin 0.
    if (y < 0.0f)
        y += 1.0f;
    return std::cos (juce::MathConstants<float>::twoPi * y);
}

float roundHalfUp (float x) noexcept
{
    return std::floor (x + 0.5f);
}

} // namespace mbfx::dsp
