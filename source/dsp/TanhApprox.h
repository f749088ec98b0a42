#pragma once

#include <cmath>
#include <emmintrin.h>

namespace mbfx::dsp
{

constexpr float kTanhApproxLimit = 0.99949944f;     // the value the curve tends to for large |v|
constexpr float kTanhApproxLargeInput = 1.0e6f;     // beyond this the ratio equals the limit in float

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

// tanhApprox on four lanes, each lane through the same float operations in the same order, so
// every lane gives the scalar result to the bit (SSE2 is part of every x86-64 processor and of
// the 32-bit builds' settings). Huge, infinite and NaN lanes take the scalar's outcomes.
inline __m128 tanhApprox4 (__m128 v) noexcept
{
    const auto c = [] (float k) { return _mm_set1_ps (k); };
    const __m128 signBit = c (-0.0f);

    const __m128 a = _mm_andnot_ps (signBit, v);
    const __m128 v2 = _mm_mul_ps (v, v);
    const __m128 num = _mm_add_ps (_mm_add_ps (_mm_mul_ps (_mm_mul_ps (_mm_mul_ps (c (kTanhApproxLimit), v2), v), a),
                                               _mm_mul_ps (_mm_mul_ps (c (1.25088608f), v), a)),
                                   _mm_mul_ps (c (0.46657485f), v));
    const __m128 den = _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_mul_ps (v2, v2), _mm_mul_ps (c (1.0759393f), v2)), a),
                                   c (0.48728478f));
    const __m128 ratio = _mm_div_ps (num, den);

    // a <= 1e6 is false for NaN as in the scalar test; the limit keeps the sign, a NaN gives 0.
    const __m128 inRange = _mm_cmple_ps (a, c (kTanhApproxLargeInput));
    const __m128 limit = _mm_andnot_ps (_mm_cmpunord_ps (v, v), _mm_or_ps (_mm_and_ps (signBit, v), c (kTanhApproxLimit)));
    return _mm_or_ps (_mm_and_ps (inRange, ratio), _mm_andnot_ps (inRange, limit));
}

} // namespace mbfx::dsp
