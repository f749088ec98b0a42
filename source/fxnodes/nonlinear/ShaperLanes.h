#pragma once

#include <juce_dsp/juce_dsp.h>

#include <emmintrin.h>
#include <immintrin.h>

#include "dsp/VectorClones.h"

// Eight-lane (AVX) forms of the same steps, chosen at run time on processors that have AVX
// (VO_EXPLICIT_AVX, dsp::cpuHasAvx).

namespace mbfx::nodes::nonlinear::lanes
{

// Four-lane (SSE2, part of every x86-64 processor) forms of the scalar steps the shapers use.
// Each lane runs the scalar operations in their order, so every lane gives the scalar result to
// the bit.

inline __m128 splat (float v) noexcept   { return _mm_set1_ps (v); }

inline __m128 signBits (__m128 v) noexcept   { return _mm_and_ps (v, _mm_set1_ps (-0.0f)); }

inline __m128 absolute (__m128 v) noexcept   { return _mm_andnot_ps (_mm_set1_ps (-0.0f), v); }

// mask ? a : b, lane by lane.
inline __m128 select (__m128 mask, __m128 a, __m128 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

// Lanes whose magnitude is below 2^22, where roundHalfAway4 holds (false for a NaN).
inline bool allRoundable (__m128 x) noexcept
{
    return _mm_movemask_ps (_mm_cmplt_ps (absolute (x), _mm_set1_ps (4194304.0f))) == 0xF;
}

// dsp::roundHalfAway on four lanes, for lanes that pass allRoundable: the truncation with the
// argument's sign (a zero included), plus one with that sign where the rest is at least 0.5.
inline __m128 roundHalfAway4 (__m128 x) noexcept
{
    const __m128 sign = signBits (x);
    const __m128 whole = _mm_or_ps (_mm_cvtepi32_ps (_mm_cvttps_epi32 (x)), sign);
    const __m128 step = _mm_and_ps (_mm_cmpge_ps (absolute (_mm_sub_ps (x, whole)), _mm_set1_ps (0.5f)), _mm_set1_ps (1.0f));
    return _mm_add_ps (whole, _mm_or_ps (step, sign));
}

// juce::dsp::FastMathApproximations::sin.
inline __m128 fastSin4 (__m128 x) noexcept
{
    const __m128 x2 = _mm_mul_ps (x, x);
    const __m128 minusX = _mm_xor_ps (x, _mm_set1_ps (-0.0f));
    const __m128 num = _mm_mul_ps (minusX, _mm_add_ps (splat ((float) -11511339840), _mm_mul_ps (x2, _mm_add_ps (splat ((float) 1640635920), _mm_mul_ps (x2, _mm_add_ps (splat ((float) -52785432), _mm_mul_ps (x2, splat ((float) 479249))))))));
    const __m128 den = _mm_add_ps (splat ((float) 11511339840), _mm_mul_ps (x2, _mm_add_ps (splat ((float) 277920720), _mm_mul_ps (x2, _mm_add_ps (splat ((float) 3177720), _mm_mul_ps (x2, splat ((float) 18361)))))));
    return _mm_div_ps (num, den);
}

// juce::dsp::FastMathApproximations::exp.
inline __m128 fastExp4 (__m128 x) noexcept
{
    const __m128 num = _mm_add_ps (splat (1680.0f), _mm_mul_ps (x, _mm_add_ps (splat (840.0f), _mm_mul_ps (x, _mm_add_ps (splat (180.0f), _mm_mul_ps (x, _mm_add_ps (splat (20.0f), x)))))));
    const __m128 den = _mm_add_ps (splat (1680.0f), _mm_mul_ps (x, _mm_add_ps (splat (-840.0f), _mm_mul_ps (x, _mm_add_ps (splat (180.0f), _mm_mul_ps (x, _mm_add_ps (splat (-20.0f), x)))))));
    return _mm_div_ps (num, den);
}

} // namespace mbfx::nodes::nonlinear::lanes

#if VO_EXPLICIT_AVX
#pragma GCC push_options
#pragma GCC target ("avx")

namespace mbfx::nodes::nonlinear::wide
{

// The four-lane steps above on eight lanes, each lane again to the bit as the scalar step. Only
// functions compiled for AVX (the same pragma) may call these.

inline __m256 splat (float v) noexcept   { return _mm256_set1_ps (v); }

inline __m256 signBits (__m256 v) noexcept   { return _mm256_and_ps (v, _mm256_set1_ps (-0.0f)); }

inline __m256 absolute (__m256 v) noexcept   { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), v); }

inline __m256 select (__m256 mask, __m256 a, __m256 b) noexcept
{
    return _mm256_or_ps (_mm256_and_ps (mask, a), _mm256_andnot_ps (mask, b));
}

inline bool allRoundable (__m256 x) noexcept
{
    return _mm256_movemask_ps (_mm256_cmp_ps (absolute (x), splat (4194304.0f), _CMP_LT_OQ)) == 0xFF;
}

inline __m256 roundHalfAway8 (__m256 x) noexcept
{
    const __m256 sign = signBits (x);
    const __m256 whole = _mm256_or_ps (_mm256_cvtepi32_ps (_mm256_cvttps_epi32 (x)), sign);
    const __m256 step = _mm256_and_ps (_mm256_cmp_ps (absolute (_mm256_sub_ps (x, whole)), splat (0.5f), _CMP_GE_OQ), splat (1.0f));
    return _mm256_add_ps (whole, _mm256_or_ps (step, sign));
}

inline __m256 fastSin8 (__m256 x) noexcept
{
    const __m256 x2 = _mm256_mul_ps (x, x);
    const __m256 minusX = _mm256_xor_ps (x, _mm256_set1_ps (-0.0f));
    const __m256 num = _mm256_mul_ps (minusX, _mm256_add_ps (splat ((float) -11511339840), _mm256_mul_ps (x2, _mm256_add_ps (splat ((float) 1640635920), _mm256_mul_ps (x2, _mm256_add_ps (splat ((float) -52785432), _mm256_mul_ps (x2, splat ((float) 479249))))))));
    const __m256 den = _mm256_add_ps (splat ((float) 11511339840), _mm256_mul_ps (x2, _mm256_add_ps (splat ((float) 277920720), _mm256_mul_ps (x2, _mm256_add_ps (splat ((float) 3177720), _mm256_mul_ps (x2, splat ((float) 18361)))))));
    return _mm256_div_ps (num, den);
}

inline __m256 fastExp8 (__m256 x) noexcept
{
    const __m256 num = _mm256_add_ps (splat (1680.0f), _mm256_mul_ps (x, _mm256_add_ps (splat (840.0f), _mm256_mul_ps (x, _mm256_add_ps (splat (180.0f), _mm256_mul_ps (x, _mm256_add_ps (splat (20.0f), x)))))));
    const __m256 den = _mm256_add_ps (splat (1680.0f), _mm256_mul_ps (x, _mm256_add_ps (splat (-840.0f), _mm256_mul_ps (x, _mm256_add_ps (splat (180.0f), _mm256_mul_ps (x, _mm256_add_ps (splat (-20.0f), x)))))));
    return _mm256_div_ps (num, den);
}

} // namespace mbfx::nodes::nonlinear::wide

#pragma GCC pop_options
#endif
