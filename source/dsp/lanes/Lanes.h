#pragma once

// The signal path's vector layer: four or eight float lanes (Lanes<4>, Lanes<8>), integer lanes
// (Ints) and double lanes (Doubles2, Doubles4), with the curves, rounding, flushing and clipping
// the nodes run on them. Every lane takes exactly the float operations of the scalar form in the
// same order, so a vector loop gives the scalar loop's bits.
//
// Two backends, with the same names and the same results to the bit:
//  - x86 (dsp/lanes/LanesX86.h): SSE2 for four lanes, AVX for eight; the only place in the code
//    that names intrinsics;
//  - plain (dsp/lanes/LanesPlain.h): ordinary C++ lane by lane, built on every other processor and
//    when MBFX_PLAIN_VECTORS is set; it is the readable reference of what each operation does.
//
// How to use it: write the loop once as a template on the width W over Lanes<W> (operators,
// min/max/select/compare, load/store), keep the scalar step beside it for the tail and as the
// reference (EffectNode::referencePath, tests/unit/fxnodes/ReferencePathTest.cpp), and call
// runWidest (wide, body, args...) with a body that captures nothing: it gets Width<8> on a
// processor with AVX and Width<4> elsewhere. Eight lanes exist only where MBFX_LANES_AVX is 1 and
// only inside runWidest's AVX entry, which inlines the body and builds it for AVX. Never name an
// intrinsic outside this folder; add the operation here, in both backends, and to LanesTest.

#if ! defined(MBFX_PLAIN_VECTORS) && (defined(__x86_64__) || defined(_M_X64) || defined(__SSE2__))
#define MBFX_LANES_X86 1
#else
#define MBFX_LANES_X86 0
#endif

// Hand-written AVX needs GCC's per-function targets; Windows is left out, where GCC does not keep
// the stack aligned for spilled AVX registers. Without optimisation the AVX entry does not inline
// the width-generic code, and eight-lane operations build only inside it.
#if MBFX_LANES_X86 && defined(__GNUC__) && ! defined(__clang__) && ! defined(_WIN32)
#define MBFX_LANES_CPU_CHECK 1
#else
#define MBFX_LANES_CPU_CHECK 0
#endif

#if MBFX_LANES_CPU_CHECK && defined(__OPTIMIZE__)
#define MBFX_LANES_AVX 1
// Compiled for AVX with every call inlined into it, so the width-generic code it calls runs on
// AVX instructions.
#define MBFX_AVX_ENTRY __attribute__ ((target ("avx"), flatten))
#else
#define MBFX_LANES_AVX 0
#endif

#if MBFX_LANES_X86
#include "dsp/lanes/LanesX86.h"
#else
#include "dsp/lanes/LanesPlain.h"
#endif

#include <cstdint>
#include <type_traits>

namespace mbfx::dsp::lanes
{

using F4 = Lanes<4>;

// Whether this processor runs AVX code, found once when the library loads.
inline const bool cpuHasAvx = [] {
#if MBFX_LANES_CPU_CHECK
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
#else
    return false;
#endif
}();

template<int W>
using Width = std::integral_constant<int, W>;

#if MBFX_LANES_AVX
template<class Body, class... Args>
MBFX_AVX_ENTRY inline auto runOnAvx (Body body, Args... args)
{
    return body (Width<8> {}, args...);
}
#endif

// The one way the code chooses AVX: body (Width<8>, args...) on a processor with AVX when wide
// is true, else body (Width<4>, args...); eight lanes give the same bits as four. The arguments
// go by value, in registers: a body that captures nothing costs the call no loads.
template<class Body, class... Args>
inline auto runWidest (bool wide, Body body, Args... args)
{
#if MBFX_LANES_AVX
    if (wide && cpuHasAvx)
        return runOnAvx (body, args...);
#endif
    (void) wide;
    return body (Width<4> {}, args...);
}

template<int W>
inline Lanes<W> splat (float x) noexcept { return Lanes<W>::splat (x); }

template<int W>
inline Lanes<W> signBits (Lanes<W> v) noexcept { return v & splat<W> (-0.0f); }
template<int W>
inline Lanes<W> absolute (Lanes<W> v) noexcept { return andNot (splat<W> (-0.0f), v); }
template<int W>
inline Lanes<W> negate (Lanes<W> v) noexcept { return v ^ splat<W> (-0.0f); }

// mask ? a : b, lane by lane (mask lanes all ones or all zeros).
template<int W>
inline Lanes<W> select (Lanes<W> mask, Lanes<W> a, Lanes<W> b) noexcept
{
    return (mask & a) | andNot (mask, b);
}

template<int W>
inline bool allTrue (Lanes<W> mask) noexcept { return signMask (mask) == (1 << W) - 1; }

// The framework's clip (juce::FloatVectorOperations::clip), for passes that clip along with other
// steps: on lanes min with high, then max with low, so a NaN lane gives high (each instruction
// returns its second operand for a NaN); one by one jlimit's rule, under which a NaN stays. The
// framework clips the first multiple of four samples on lanes and the rest one by one.
template<int W>
inline Lanes<W> clip (Lanes<W> x, Lanes<W> low, Lanes<W> high) noexcept
{
    return max (min (x, high), low);
}

inline float clip (float x, float low, float high) noexcept
{
    const float m = high < x ? high : x;
    return m < low ? low : m;
}

// dsp::flushStateToZero on four lanes: a state is kept while 1e-8 < |s| <= the largest float,
// otherwise (tiny, infinite, NaN) cleared. On the bits: doubled (which drops the sign), |s| is in
// that range where 2 bits(1e-8) < u <= 2 bits(largest float) as unsigned; with kOffset added
// (wrapping), exactly those u are, as signed, above kLimit - 1, and one signed compare decides.
// A caller in a loop may keep the two constants in memory (see ThreeBandCrossover).
struct StateFlush
{
    static constexpr std::uint32_t kOffset = 0x81000001u;
    static constexpr std::uint32_t kTinyStateBits = 0x322bcc77u; // 1.0e-8f
    static constexpr std::uint32_t kLimit = kTinyStateBits * 2u + kOffset + 1u;

    Ints<4> offsets, limit;

    F4 operator() (F4 v) const noexcept
    {
        const auto u = shiftLeft<1> (bitsOf (v)) + offsets;
        return andNot (fromBits (greaterThan (limit, u)), v);
    }
};

// Lanes whose magnitude is below 2^22, where roundHalfAway holds (false for a NaN).
template<int W>
inline bool allRoundable (Lanes<W> x) noexcept
{
    return allTrue (lessThan (absolute (x), splat<W> (4194304.0f)));
}

// dsp::roundHalfAway for lanes that pass allRoundable: the truncation with the argument's sign
// (a zero included), plus one with that sign where the rest is at least 0.5.
template<int W>
inline Lanes<W> roundHalfAway (Lanes<W> x) noexcept
{
    const auto sign = signBits (x);
    const auto whole = toFloat (truncate (x)) | sign;
    const auto step = greaterOrEqual (absolute (x - whole), splat<W> (0.5f)) & splat<W> (1.0f);
    return whole + (step | sign);
}

// juce::dsp::FastMathApproximations::sin.
template<int W>
inline Lanes<W> fastSin (Lanes<W> x) noexcept
{
    const auto c = [] (float k) { return splat<W> (k); };
    const auto x2 = x * x;
    const auto num = negate (x) * (c ((float) -11511339840) + x2 * (c ((float) 1640635920) + x2 * (c ((float) -52785432) + x2 * c ((float) 479249))));
    const auto den = c ((float) 11511339840) + x2 * (c ((float) 277920720) + x2 * (c ((float) 3177720) + x2 * c ((float) 18361)));
    return num / den;
}

// juce::dsp::FastMathApproximations::exp.
template<int W>
inline Lanes<W> fastExp (Lanes<W> x) noexcept
{
    const auto c = [] (float k) { return splat<W> (k); };
    const auto num = c (1680.0f) + x * (c (840.0f) + x * (c (180.0f) + x * (c (20.0f) + x)));
    const auto den = c (1680.0f) + x * (c (-840.0f) + x * (c (180.0f) + x * (c (-20.0f) + x)));
    return num / den;
}

} // namespace mbfx::dsp::lanes
