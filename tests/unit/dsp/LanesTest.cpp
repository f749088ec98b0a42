// The vector layer's operations against the scalar rules they stand for, lane by lane and to the
// bit, over values where backends tend to part: zeros of both signs, NaN, infinities, the
// largest and the tiniest floats, halves and values beyond the int32 range. The same test runs on
// the x86 and on the plain backend (MBFX_PLAIN_VECTORS), so the two agree with each other.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include <juce_dsp/juce_dsp.h>

#include "dsp/FastRounding.h"
#include "dsp/StateFlush.h"
#include "dsp/lanes/Lanes.h"

using namespace mbfx::dsp;
using namespace mbfx::dsp::lanes;

namespace
{
    // The raw bit pattern, so a comparison can tell -0 from 0 and sees NaN payloads.
    std::uint32_t bits (float f)
    {
        std::uint32_t b;
        std::memcpy (&b, &f, sizeof b);
        return b;
    }

    // An all-ones or all-zero lane, the form the tests expect from a vector comparison for true
    // and false.
    float mask (bool b)
    {
        const std::uint32_t m = b ? 0xffffffffu : 0u;
        float f;
        std::memcpy (&f, &m, sizeof f);
        return f;
    }

    // 2147483520 is the largest float below 2^31. 2147483648 and -2147483904 lie just outside the
    // int32 range, and -2147483648 is INT32_MIN itself. 3.49999976 is just below a half, and
    // 4194303.5 is the largest half below 2^22.
    std::vector<float> specialValues()
    {
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 1.5f, -2.5f, 3.49999976f, 1.0e-8f, -1.0e-9f,
                 std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                 -std::numeric_limits<float>::max(), 2147483520.0f, 2147483648.0f, -2147483648.0f,
                 -2147483904.0f, 4194303.5f, inf, -inf, nan, -nan, 0.7f, -123.456f };
    }

    using Binary = std::function<F4 (F4, F4)>;
    using Rule = std::function<float (float, float)>;

    // Every pair of special values through op, four pairs at a time, against rule per lane. For
    // arithmetic any NaN stands for any other: which operand's sign and payload a NaN result
    // carries is not kept by compilers, which swap the operands of + and *.
    void expectLaneRule (const char* name, const Binary& op, const Rule& rule, bool anyNaN = false)
    {
        // The 25 values give 625 ordered pairs, flattened into two parallel arrays.
        const auto values = specialValues();
        std::vector<float> xs, ys;
        for (float x : values)
            for (float y : values)
                xs.push_back (x), ys.push_back (y);
        // 625 is one over a multiple of four, so three padding pairs (0, 1) fill the last vector.
        while (xs.size() % 4 != 0)
            xs.push_back (0.0f), ys.push_back (1.0f);

        for (size_t i = 0; i < xs.size(); i += 4)
        {
            float out[4];
            op (F4::load (xs.data() + i), F4::load (ys.data() + i)).store (out);
            // A NaN on both sides is accepted only when anyNaN is set. Otherwise the bits must
            // match exactly.
            for (size_t k = 0; k < 4; ++k)
                if (! (anyNaN && std::isnan (out[k]) && std::isnan (rule (xs[i + k], ys[i + k]))))
                {
                    ASSERT_EQ (bits (out[k]), bits (rule (xs[i + k], ys[i + k])))
                        << name << " (" << xs[i + k] << ", " << ys[i + k] << ")";
                }
        }
    }
}

TEST (Lanes, EachOperationGivesItsScalarRuleOnEveryLane)
{
    expectLaneRule (
        "add", [] (F4 a, F4 b) { return a + b; }, [] (float x, float y) { return x + y; }, true);
    expectLaneRule (
        "sub", [] (F4 a, F4 b) { return a - b; }, [] (float x, float y) { return x - y; }, true);
    expectLaneRule (
        "mul", [] (F4 a, F4 b) { return a * b; }, [] (float x, float y) { return x * y; }, true);
    expectLaneRule (
        "div", [] (F4 a, F4 b) { return a / b; }, [] (float x, float y) { return x / y; }, true);
    // The second operand where either is NaN, and for zeros of both signs.
    expectLaneRule (
        "min", [] (F4 a, F4 b) { return min (a, b); }, [] (float x, float y) { return x < y ? x : y; });
    expectLaneRule (
        "max", [] (F4 a, F4 b) { return max (a, b); }, [] (float x, float y) { return x > y ? x : y; });
    expectLaneRule (
        "lessThan", [] (F4 a, F4 b) { return lessThan (a, b); }, [] (float x, float y) { return mask (x < y); });
    expectLaneRule (
        "lessOrEqual", [] (F4 a, F4 b) { return lessOrEqual (a, b); }, [] (float x, float y) { return mask (x <= y); });
    expectLaneRule (
        "greaterThan", [] (F4 a, F4 b) { return greaterThan (a, b); }, [] (float x, float y) { return mask (x > y); });
    expectLaneRule (
        "greaterOrEqual", [] (F4 a, F4 b) { return greaterOrEqual (a, b); }, [] (float x, float y) { return mask (x >= y); });
    expectLaneRule (
        "unordered", [] (F4 a, F4 b) { return unordered (a, b); },
        [] (float x, float y) { return mask (std::isnan (x) || std::isnan (y)); });
    // A lessThan mask used in select must pick like the scalar ternary. On NaN lanes the
    // comparison is false, so b is chosen.
    expectLaneRule (
        "select", [] (F4 a, F4 b) { return select (lessThan (a, b), a, b); },
        [] (float x, float y) { return x < y ? x : y; });
    expectLaneRule (
        "absolute", [] (F4 a, F4) { return absolute (a); }, [] (float x, float) { return std::fabs (x); });
    expectLaneRule (
        "negate", [] (F4 a, F4) { return negate (a); }, [] (float x, float) { return -x; });

    // The framework's clip: on lanes a NaN gives the upper limit; one by one it stays.
    expectLaneRule (
        "clip", [] (F4 a, F4 b) { return clip (a, negate (absolute (b)), absolute (b)); },
        [] (float x, float y) {
            // The order matters: the min against hi comes first, so a NaN x fails x < hi and
            // becomes hi, which then passes the max.
            const float hi = std::fabs (y);
            const float m = x < hi ? x : hi;
            return m > -hi ? m : -hi;
        });
    EXPECT_TRUE (std::isnan (clip (std::numeric_limits<float>::quiet_NaN(), -1.0f, 1.0f)));
    EXPECT_EQ (clip (3.0f, -1.0f, 1.0f), 1.0f);

    // Truncation: INT32_MIN for a NaN or a value outside the int32 range, as the instruction gives.
    expectLaneRule (
        "truncate", [] (F4 a, F4) { return toFloat (truncate (a)); },
        [] (float x, float) {
            // -2147483904 is the first float below INT32_MIN and 2147483648 is 2^31. The open
            // bounds therefore admit exactly the floats that convert without overflow.
            return x > -2147483904.0f && x < 2147483648.0f ? (float) (std::int32_t) x : -2147483648.0f;
        });

    expectLaneRule (
        "state flush",
        [] (F4 a, F4) {
            // The lane flush is built from the scalar offset and limit splatted over four integer
            // lanes. The rule applies flushStateToZero in place to a copy.
            const StateFlush flush { Ints<4>::splat ((std::int32_t) StateFlush::kOffset),
                                     Ints<4>::splat ((std::int32_t) StateFlush::kLimit) };
            return flush (a);
        },
        [] (float x, float) {
            flushStateToZero (x);
            return x;
        });
}

TEST (Lanes, CurvesAndRoundingGiveTheScalarResultsOnFourAndEightLanes)
{
    using FastMath = juce::dsp::FastMathApproximations;
    // 8000 steps of 0.00173 span about -6.92 to 6.92, and halves and a value near 2^22 are added
    // after them.
    std::vector<float> xs;
    for (int i = -4000; i < 4000; ++i)
        xs.push_back ((float) i * 0.00173f);
    for (float v : { 0.5f, -0.5f, 1.5f, -2.5f, 4194303.5f, -4194303.5f, 1000.5f })
        xs.push_back (v);
    // Padded to a multiple of eight so that both four- and eight-lane passes cover every value
    // with whole loads.
    while (xs.size() % 8 != 0)
        xs.push_back (0.25f);

    std::vector<float> sine (xs.size()), exponential (xs.size()), rounded (xs.size());
    for (const bool wide : { false, true })
    {
        // runWidest hands the lambda a lane count as a type, read as W. Both settings of wide are
        // run, and each pass overwrites the same result arrays before they are checked.
        runWidest (wide, [&] (auto width) {
            constexpr int W = decltype (width)::value;
            for (size_t i = 0; i < xs.size(); i += W)
            {
                const auto x = Lanes<W>::load (xs.data() + i);
                fastSin (x).store (sine.data() + i);
                // The input is scaled by 0.01 in both the lane and the scalar form, so both see
                // the same product.
                fastExp (x * Lanes<W>::splat (0.01f)).store (exponential.data() + i);
                // The lane rounding is compared only where allRoundable holds. The checks at the
                // end show that 4194304 (2^22) or a NaN in any lane makes it false.
                ASSERT_TRUE (allRoundable (x));
                roundHalfAway (x).store (rounded.data() + i);
            }
        });

        for (size_t i = 0; i < xs.size(); ++i)
        {
            ASSERT_EQ (bits (sine[i]), bits (FastMath::sin (xs[i]))) << xs[i];
            ASSERT_EQ (bits (exponential[i]), bits (FastMath::exp (xs[i] * 0.01f))) << xs[i];
            ASSERT_EQ (bits (rounded[i]), bits (roundHalfAway (xs[i]))) << xs[i];
        }
    }

    EXPECT_FALSE (allRoundable (F4::set (1.0f, 4194304.0f, 0.0f, 0.0f)));
    EXPECT_FALSE (allRoundable (F4::set (1.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f)));
}

TEST (Lanes, PairsQuadsAndRearrangementsPlaceEveryLane)
{
    const float p[8] = { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };
    const auto expectLanes = [] (F4 v, std::array<float, 4> expected, const char* what) {
        float out[4];
        v.store (out);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ (out[k], expected[k]) << what << ", lane " << k;
    };

    // a holds 1 to 4 and b holds 5 to 8. Expected lanes are listed from lane 0 up.
    const auto a = F4::load (p), b = F4::load (p + 4);
    // Partial loads leave zeros in the lanes they do not fill.
    expectLanes (F4::loadPair (p + 2), { 3.0f, 4.0f, 0.0f, 0.0f }, "loadPair");
    expectLanes (F4::loadOne (p + 5), { 6.0f, 0.0f, 0.0f, 0.0f }, "loadOne");
    expectLanes (a.withHighPair (p + 6), { 1.0f, 2.0f, 7.0f, 8.0f }, "withHighPair");
    expectLanes (a.withLowPair (p + 6), { 7.0f, 8.0f, 3.0f, 4.0f }, "withLowPair");
    // The first two indices pick from a (lanes 3 and 0) and the last two from b (lanes 1 and 2),
    // giving 4, 1, 6, 7.
    expectLanes (shuffle<3, 0, 1, 2> (a, b), { 4.0f, 1.0f, 6.0f, 7.0f }, "shuffle");
    expectLanes (interleaveLow (a, b), { 1.0f, 5.0f, 2.0f, 6.0f }, "interleaveLow");
    expectLanes (interleaveHigh (a, b), { 3.0f, 7.0f, 4.0f, 8.0f }, "interleaveHigh");
    expectLanes (lowHalves (a, b), { 1.0f, 2.0f, 5.0f, 6.0f }, "lowHalves");
    expectLanes (highHalves (a, b), { 7.0f, 8.0f, 3.0f, 4.0f }, "highHalves");
    EXPECT_EQ (lane<2> (b), 7.0f);
    // Bit k of the result is lane k's sign bit. -0 counts as negative, so lanes 0 and 2 give
    // 0b0101.
    EXPECT_EQ (signMask (F4::set (-1.0f, 1.0f, -0.0f, 0.0f)), 0b0101);

    float pair[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    // storePair writes lanes 0 and 1 and storeHighPair writes lanes 2 and 3, so together they lay
    // out all of b.
    b.storePair (pair);
    b.storeHighPair (pair + 2);
    EXPECT_EQ (std::vector<float> (pair, pair + 4), (std::vector<float> { 5.0f, 6.0f, 7.0f, 8.0f }));

    // Integer lanes add lane by lane: -3 + 1 = -2, and 2147483647 + 1 overflows.
    const auto places = Ints<4>::set (10, -3, 7, 2147483647) + Ints<4>::splat (1);
    EXPECT_EQ (places.first(), 11);
    EXPECT_EQ (lane<1> (places), -2);
    EXPECT_EQ (lane<3> (places), std::numeric_limits<std::int32_t>::min()); // wraps as the instruction does
}
