#pragma once

#include <cmath>

#include "dsp/lanes/Lanes.h"

namespace mbfx::dsp
{

constexpr float kTanhApproxLimit = 0.99949944f; // the value the curve tends to for large |v|
constexpr float kTanhApproxLargeInput = 1.0e6f; // beyond this the ratio equals the limit in float

// Soft saturator of the delay and phaser feedback paths: a rational approximation of tanh that
// is odd, has slope 0.957499 at 0, stays within 0.003 of tanh for |v| <= 3, peaks near 1.0015
// and tends to 0.99949944, so a feedback loop with gain above 1 settles instead of growing.
// Inline: the feedback loops call it once per sample.
inline float tanhApprox (float v) noexcept
{
    constexpr float kLimit = kTanhApproxLimit;
    constexpr float kLargeInput = kTanhApproxLargeInput;

    const float a = std::abs (v);

    // v^4 overflows near 1.4e9, so huge and infinite inputs take the limit directly and a NaN
    // yields 0: a bad sample must not keep circulating in a feedback loop.
    if (! (a <= kLargeInput))
        return std::isnan (v) ? 0.0f : std::copysign (kLimit, v);

    const float v2 = v * v;
    const float num = kLimit * v2 * v * a + 1.25088608f * v * a + 0.46657485f * v;
    const float den = v2 * v2 + 1.0759393f * v2 + a + 0.48728478f;
    return num / den;
}

// tanhApprox on four or eight lanes, each lane through the scalar's float operations in its
// order, so every lane gives the scalar result to the bit. Huge, infinite and NaN lanes take the
// scalar's outcomes.
template<int W>
inline lanes::Lanes<W> tanhApprox (lanes::Lanes<W> v) noexcept
{
    using namespace lanes;
    const auto c = [] (float k) { return splat<W> (k); };

    const auto a = absolute (v);
    const auto v2 = v * v;
    const auto num = c (kTanhApproxLimit) * v2 * v * a + c (1.25088608f) * v * a + c (0.46657485f) * v;
    const auto den = v2 * v2 + c (1.0759393f) * v2 + a + c (0.48728478f);
    const auto ratio = num / den;

    // a <= 1e6 is false for NaN as in the scalar test; the limit keeps the sign, a NaN gives 0.
    const auto inRange = lessOrEqual (a, c (kTanhApproxLargeInput));
    const auto limit = andNot (unordered (v, v), signBits (v) | c (kTanhApproxLimit));
    return select (inRange, ratio, limit);
}

} // namespace mbfx::dsp
