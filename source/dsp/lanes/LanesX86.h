#pragma once

// The x86 backend of dsp/lanes/Lanes.h: four lanes on SSE2 (part of every x86-64 processor), eight
// on AVX. Include dsp/lanes/Lanes.h, not this file: it is the only file that may name intrinsics.

#include <cstdint>
#include <emmintrin.h>
#include <immintrin.h>

namespace mbfx::dsp::lanes
{

template<int W>
struct Lanes;
template<int W>
struct Ints;

template<>
struct Lanes<4>
{
    __m128 v;

    static Lanes load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    static Lanes loadAligned (const float* p) noexcept { return { _mm_load_ps (p) }; }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }
    void storeAligned (float* p) const noexcept { _mm_store_ps (p, v); }

    // (p[0], 0, 0, 0) and lane 0 to *p.
    static Lanes loadOne (const float* p) noexcept { return { _mm_load_ss (p) }; }
    void storeOne (float* p) const noexcept { _mm_store_ss (p, v); }
    // (p[0], p[1], 0, 0); lanes 0 and 1 to p; lanes 2 and 3 to p.
    static Lanes loadPair (const float* p) noexcept
    {
        return { _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p))) };
    }
    void storePair (float* p) const noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); }
    void storeHighPair (float* p) const noexcept { _mm_storeh_pi (reinterpret_cast<__m64*> (p), v); }
    // (p[0], p[1], lane 2, lane 3) and (lane 0, lane 1, p[0], p[1]).
    Lanes withLowPair (const float* p) const noexcept { return { _mm_loadl_pi (v, reinterpret_cast<const __m64*> (p)) }; }
    Lanes withHighPair (const float* p) const noexcept { return { _mm_loadh_pi (v, reinterpret_cast<const __m64*> (p)) }; }

    static Lanes splat (float x) noexcept { return { _mm_set1_ps (x) }; }
    static Lanes zero() noexcept { return { _mm_setzero_ps() }; }
    static Lanes one (float x) noexcept { return { _mm_set_ss (x) }; }
    static Lanes set (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }

    float first() const noexcept { return _mm_cvtss_f32 (v); }
};

inline Lanes<4> operator+ (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
inline Lanes<4> operator- (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
inline Lanes<4> operator* (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
inline Lanes<4> operator/ (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
inline Lanes<4> operator& (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_and_ps (a.v, b.v) }; }
inline Lanes<4> operator| (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_or_ps (a.v, b.v) }; }
inline Lanes<4> operator^ (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_xor_ps (a.v, b.v) }; }
// ~a & b
inline Lanes<4> andNot (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_andnot_ps (a.v, b.v) }; }
// a < b ? a : b and a > b ? a : b: the second operand where either is NaN.
inline Lanes<4> min (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
inline Lanes<4> max (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_max_ps (a.v, b.v) }; }

// Comparisons give all bits set where true, none where false (false for a NaN lane, but unordered).
inline Lanes<4> lessThan (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
inline Lanes<4> lessOrEqual (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }
inline Lanes<4> greaterThan (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }
inline Lanes<4> greaterOrEqual (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }
inline Lanes<4> unordered (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_cmpunord_ps (a.v, b.v) }; }
// One bit per lane (lane 0 in bit 0): the lane's sign bit.
inline int signMask (Lanes<4> a) noexcept { return _mm_movemask_ps (a.v); }

// Lane rearrangements: lanes i and j of a, then k and l of b.
template<int i, int j, int k, int l>
inline Lanes<4> shuffle (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (l, k, j, i)) }; }
template<int i>
inline float lane (Lanes<4> a) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (a.v, a.v, i)); }
// (a0, b0, a1, b1), (a2, b2, a3, b3), (a0, a1, b0, b1), (b2, b3, a2, a3).
inline Lanes<4> interleaveLow (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_unpacklo_ps (a.v, b.v) }; }
inline Lanes<4> interleaveHigh (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_unpackhi_ps (a.v, b.v) }; }
inline Lanes<4> lowHalves (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_movelh_ps (a.v, b.v) }; }
inline Lanes<4> highHalves (Lanes<4> a, Lanes<4> b) noexcept { return { _mm_movehl_ps (a.v, b.v) }; }

// Four 32-bit integer lanes.
template<>
struct Ints<4>
{
    __m128i v;

    static Ints splat (std::int32_t x) noexcept { return { _mm_set1_epi32 (x) }; }
    static Ints set (std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) noexcept { return { _mm_setr_epi32 (a, b, c, d) }; }
    static Ints loadAligned (const std::int32_t* p) noexcept { return { _mm_load_si128 (reinterpret_cast<const __m128i*> (p)) }; }
    static Ints loadAligned (const std::uint32_t* p) noexcept { return { _mm_load_si128 (reinterpret_cast<const __m128i*> (p)) }; }
    void storeAligned (std::int32_t* p) const noexcept { _mm_store_si128 (reinterpret_cast<__m128i*> (p), v); }
    std::int32_t first() const noexcept { return _mm_cvtsi128_si32 (v); }
};

inline Ints<4> operator+ (Ints<4> a, Ints<4> b) noexcept { return { _mm_add_epi32 (a.v, b.v) }; }
inline Ints<4> operator- (Ints<4> a, Ints<4> b) noexcept { return { _mm_sub_epi32 (a.v, b.v) }; }
template<int bits>
inline Ints<4> shiftLeft (Ints<4> a) noexcept { return { _mm_slli_epi32 (a.v, bits) }; }
inline Ints<4> greaterThan (Ints<4> a, Ints<4> b) noexcept { return { _mm_cmpgt_epi32 (a.v, b.v) }; }
template<int i>
inline std::int32_t lane (Ints<4> a) noexcept { return _mm_cvtsi128_si32 (_mm_shuffle_epi32 (a.v, i)); }

// Truncation toward zero; a NaN or a lane outside the int32 range gives INT32_MIN.
inline Ints<4> truncate (Lanes<4> a) noexcept { return { _mm_cvttps_epi32 (a.v) }; }
// Rounded to nearest, ties to even (the processor's default rounding).
inline Lanes<4> toFloat (Ints<4> a) noexcept { return { _mm_cvtepi32_ps (a.v) }; }
inline Ints<4> bitsOf (Lanes<4> a) noexcept { return { _mm_castps_si128 (a.v) }; }
inline Lanes<4> fromBits (Ints<4> a) noexcept { return { _mm_castsi128_ps (a.v) }; }

// Two double lanes, for the steps that run in double precision.
struct Doubles2
{
    __m128d v;
    static Doubles2 splat (double x) noexcept { return { _mm_set1_pd (x) }; }
};

inline Doubles2 operator+ (Doubles2 a, Doubles2 b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
inline Doubles2 operator- (Doubles2 a, Doubles2 b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
inline Doubles2 operator* (Doubles2 a, Doubles2 b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
inline Doubles2 andNot (Doubles2 a, Doubles2 b) noexcept { return { _mm_andnot_pd (a.v, b.v) }; }
// Lanes 0 and 1, widened; and back, rounded to nearest, in lanes 0 and 1 (2 and 3 zero).
inline Doubles2 widenLow (Lanes<4> a) noexcept { return { _mm_cvtps_pd (a.v) }; }
inline Lanes<4> narrow (Doubles2 a) noexcept { return { _mm_cvtpd_ps (a.v) }; }

} // namespace mbfx::dsp::lanes

#if MBFX_LANES_AVX

// Eight lanes, written with the compiler's vector operators and x86 builtins, the very forms the
// AVX intrinsics wrap: unlike the intrinsics they carry no AVX target of their own, so that the
// width-generic code inlines them at once and builds them as AVX inside an MBFX_AVX_ENTRY
// function, the only place they may run.
namespace mbfx::dsp::lanes
{

template<>
struct Lanes<8>
{
    __m256 v;

    static Lanes load (const float* p) noexcept { return { *reinterpret_cast<const __m256_u*> (p) }; }
    void store (float* p) const noexcept { *reinterpret_cast<__m256_u*> (p) = v; }
    static Lanes splat (float x) noexcept { return { __extension__(__m256) { x, x, x, x, x, x, x, x } }; }
    static Lanes zero() noexcept { return splat (0.0f); }
    // (a0..a3, b0..b3), and the two halves.
    static Lanes join (Lanes<4> low, Lanes<4> high) noexcept
    {
        return { (__m256) __builtin_ia32_vinsertf128_ps256 ((__v8sf) __builtin_ia32_ps256_ps ((__v4sf) low.v), (__v4sf) high.v, 1) };
    }
    Lanes<4> low() const noexcept { return { (__m128) __builtin_ia32_ps_ps256 ((__v8sf) v) }; }
    Lanes<4> high() const noexcept { return { (__m128) __builtin_ia32_vextractf128_ps256 ((__v8sf) v, 1) }; }
};

inline Lanes<8> operator+ (Lanes<8> a, Lanes<8> b) noexcept { return { (__m256) ((__v8sf) a.v + (__v8sf) b.v) }; }
inline Lanes<8> operator- (Lanes<8> a, Lanes<8> b) noexcept { return { (__m256) ((__v8sf) a.v - (__v8sf) b.v) }; }
inline Lanes<8> operator* (Lanes<8> a, Lanes<8> b) noexcept { return { (__m256) ((__v8sf) a.v * (__v8sf) b.v) }; }
inline Lanes<8> operator/ (Lanes<8> a, Lanes<8> b) noexcept { return { (__m256) ((__v8sf) a.v / (__v8sf) b.v) }; }
inline Lanes<8> operator& (Lanes<8> a, Lanes<8> b) noexcept { return { (__m256) __builtin_ia32_andps256 ((__v8sf) a.v, (__v8sf) b.v) }; }
inline Lanes<8> operator| (Lanes<8> a, Lanes<8> b) noexcept { return { (__m256) __builtin_ia32_orps256 ((__v8sf) a.v, (__v8sf) b.v) }; }
inline Lanes<8> operator^ (Lanes<8> a, Lanes<8> b) noexcept { return { (__m256) __builtin_ia32_xorps256 ((__v8sf) a.v, (__v8sf) b.v) }; }
inline Lanes<8> andNot (Lanes<8> a, Lanes<8> b) noexcept { return { (__m256) __builtin_ia32_andnps256 ((__v8sf) a.v, (__v8sf) b.v) }; }
inline Lanes<8> min (Lanes<8> a, Lanes<8> b) noexcept { return { (__m256) __builtin_ia32_minps256 ((__v8sf) a.v, (__v8sf) b.v) }; }
inline Lanes<8> max (Lanes<8> a, Lanes<8> b) noexcept { return { (__m256) __builtin_ia32_maxps256 ((__v8sf) a.v, (__v8sf) b.v) }; }

template<int predicate>
inline Lanes<8> compare (Lanes<8> a, Lanes<8> b) noexcept { return { (__m256) __builtin_ia32_cmpps256 ((__v8sf) a.v, (__v8sf) b.v, predicate) }; }
inline Lanes<8> lessThan (Lanes<8> a, Lanes<8> b) noexcept { return compare<_CMP_LT_OQ> (a, b); }
inline Lanes<8> lessOrEqual (Lanes<8> a, Lanes<8> b) noexcept { return compare<_CMP_LE_OQ> (a, b); }
inline Lanes<8> greaterThan (Lanes<8> a, Lanes<8> b) noexcept { return compare<_CMP_GT_OQ> (a, b); }
inline Lanes<8> greaterOrEqual (Lanes<8> a, Lanes<8> b) noexcept { return compare<_CMP_GE_OQ> (a, b); }
inline Lanes<8> unordered (Lanes<8> a, Lanes<8> b) noexcept { return compare<_CMP_UNORD_Q> (a, b); }
inline int signMask (Lanes<8> a) noexcept { return __builtin_ia32_movmskps256 ((__v8sf) a.v); }

template<>
struct Ints<8>
{
    __m256i v;
};

inline Ints<8> truncate (Lanes<8> a) noexcept { return { (__m256i) __builtin_ia32_cvttps2dq256 ((__v8sf) a.v) }; }
inline Lanes<8> toFloat (Ints<8> a) noexcept { return { (__m256) __builtin_ia32_cvtdq2ps256 ((__v8si) a.v) }; }

struct Doubles4
{
    __m256d v;
    static Doubles4 splat (double x) noexcept { return { __extension__(__m256d) { x, x, x, x } }; }
};

inline Doubles4 operator+ (Doubles4 a, Doubles4 b) noexcept { return { (__m256d) ((__v4df) a.v + (__v4df) b.v) }; }
inline Doubles4 operator- (Doubles4 a, Doubles4 b) noexcept { return { (__m256d) ((__v4df) a.v - (__v4df) b.v) }; }
inline Doubles4 operator* (Doubles4 a, Doubles4 b) noexcept { return { (__m256d) ((__v4df) a.v * (__v4df) b.v) }; }
inline Doubles4 andNot (Doubles4 a, Doubles4 b) noexcept { return { (__m256d) __builtin_ia32_andnpd256 ((__v4df) a.v, (__v4df) b.v) }; }
inline Doubles4 widen (Lanes<4> a) noexcept { return { (__m256d) __builtin_ia32_cvtps2pd256 ((__v4sf) a.v) }; }
inline Lanes<4> narrow (Doubles4 a) noexcept { return { (__m128) __builtin_ia32_cvtpd2ps256 ((__v4df) a.v) }; }

} // namespace mbfx::dsp::lanes

#endif
