#pragma once

#include <cmath>

namespace mbfx::dsp
{

// Soft saturator of the delay and phaser feedback paths: a rational approximation of tanh that
// is odd, has slope 0.957499 at 0, stays within 0.003 of tanh for |v| <= 3, peaks near 1.0015
// and tends to 0.99949944, so a feedback loop with gain above 1 settles instead of growing.
// Inline: the feedback loops call it once per sample.
inline float tanhApprox (float v) noexcept
{
    constexpr float kLimit = 0.99949944f;     // the value the curve tends to for large |v|
    constexpr float kLargeInput = 1.0e6f;     // beyond this the ratio equals kLimit in float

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

} // namespace mbfx::dsp
