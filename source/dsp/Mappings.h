#pragma once

namespace mbfx::dsp
{

// Value mappings and the curve functions that nodes tabulate in a
// juce::dsp::LookupTableTransform<float>. All single precision.

// FastExp (ln min + x (ln max - ln min)): min (max/min)^x while the exponent stays within about
// -6..4 (the Pade approximation of juce::dsp::FastMathApproximations::exp). Used for times in
// seconds; frequency mappings use mapLogRangePrecise instead.
float mapLogRange (float x, float min, float max) noexcept;

// exp (ln min + (ln max - ln min) x) with the true exponential and logarithm: x = 0 gives min,
// x = 1 max, 0.5 their geometric mean. Cutoffs, rates and gains on a logarithmic scale.
float mapLogRangePrecise (float x, float min, float max) noexcept;

// The crossover points in Hz from their parameters' values: logarithmic from 50 to 1300 Hz
// (low/mid) and from 1400 to 14000 Hz (mid/high). The engine splits the bands there and the
// editor's read-outs show the same numbers.
float lowMidCrossoverHz (float x) noexcept;
float midHighCrossoverHz (float x) noexcept;

// The index a choice parameter's value stands for: the value truncated towards zero, held to
// +-1e6 first so that no value outside int range is converted; 0 for a value that is not finite.
int choiceIndex (float value) noexcept;

// (FastExp (ln 20 x) - 1) / 19: 0 at x = 0, 0.99896 at x = 1, close to (20^x - 1) / 19.
float expCurve01 (float x) noexcept;

// (1 - 2 |x - 0.5|)^2: 0 at the ends, 1 at x = 0.5.
float curveSquaredTriangle (float x) noexcept;

// The squared triangle limited to 0.000001..0.999999.
float curveClampedSquaredTriangle (float x) noexcept;

// 0.46 - 0.5 cos (2 pi x) + 0.04 cos (4 pi x): 0 at x = 0, 1 at x = 0.5.
float curveRaisedCosine (float x) noexcept;

// cos (2 pi x).
float curveCosine (float x) noexcept;

// cos (2 pi y) with y = x - 0.25, plus 1 when y < 0: sin (2 pi x) for x >= 0.
float curveSine (float x) noexcept;

// floor (x + 0.5): rounds half up (the lo-fi quantizer).
float roundHalfUp (float x) noexcept;

} // namespace mbfx::dsp
