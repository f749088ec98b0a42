/*
 * Checks the scalar and lane-parallel forms of tanhApprox, a rational saturator, against a
 * double-precision copy of its formula, against std::tanh, and at its edges. The scalar function
 * is the reference. One test pins its values to the formula, and the next ones pin its shape, its
 * peak, its limit and what it does with non-finite input. The last test requires the four- and
 * eight-lane forms to reproduce the scalar result bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/TanhApprox.h"

using namespace mbfx::dsp;

namespace
{
    // The saturator's defining ratio, evaluated in double precision.
    double saturatorReference (double v)
    {
        // Multiplying by |v| keeps v³·|v| and v·|v| odd and leaves the denominator even and
        // positive, so the ratio is odd in v; for large v it tends to 0.99949944 v⁴ / v⁴.
        const double a = std::abs (v);
        return (0.99949944 * v * v * v * a + 1.25088608 * v * a + 0.46657485 * v)
               / (v * v * v * v + 1.0759393 * v * v + a + 0.48728478);
    }
}

TEST (FxNodeTanhApprox, MatchesItsRationalFormulaAndIsOdd)
{
    for (float v : { 0.0f, 0.001f, 0.1f, 0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 5.6f, 10.0f, 100.0f, 1.0e5f })
    {
        SCOPED_TRACE (v);
        const double expected = saturatorReference (v);
        // The tolerance is relative where |expected| exceeds 1 and an absolute 2e-6 below it, so
        // 1e5 and 0.001 are held to the same precision.
        EXPECT_NEAR (tanhApprox (v), expected, 2.0e-6 * std::max (1.0, std::abs (expected)));
        // Exact equality, so the odd symmetry must hold to the last bit and not just within a
        // tolerance.
        EXPECT_EQ (tanhApprox (-v), -tanhApprox (v));
    }
}

TEST (FxNodeTanhApprox, ShapeNearZeroAndAgainstTanh)
{
    // Small-signal slope 0.46657485 / 0.48728478.
    EXPECT_NEAR (tanhApprox (1.0e-6f) / 1.0e-6f, 0.957499, 1.0e-5);

    float worst = 0.0f;
    for (int i = -3000; i <= 3000; ++i)
    {
        // Sweeps -3 to 3 in steps of 0.001, the range where tanh moves away from both its slope
        // and its limit.
        const float v = (float) i * 0.001f;
        worst = std::max (worst, std::abs (tanhApprox (v) - std::tanh (v)));
    }
    EXPECT_LE (worst, 0.003f);
}

TEST (FxNodeTanhApprox, PeaksJustAboveOneAndSettlesAtItsLimit)
{
    float peak = 0.0f, peakAt = 0.0f;
    // A strict > keeps the first v at which the maximum occurs, scanning 0 to 20.
    for (int i = 0; i <= 20000; ++i)
    {
        const float v = (float) i * 0.001f;
        if (tanhApprox (v) > peak)
            peak = tanhApprox (v), peakAt = v;
    }
    EXPECT_NEAR (peak, 1.0015f, 0.0005f);
    EXPECT_NEAR (peakAt, 5.6f, 0.6f);
    // At 1e4 the lower-order terms no longer matter, so the output must already equal the limit
    // within 1e-6.
    EXPECT_NEAR (tanhApprox (1.0e4f), 0.99949944f, 1.0e-6f);
}

TEST (FxNodeTanhApprox, NonFiniteAndHugeInputsGiveBoundedOutput)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Fed in directly, infinity would make the formula inf/inf; the test requires the limit
    // instead. At 1e20 and -3e38, v⁴ overflows in float, which also calls for the limit.
    EXPECT_FLOAT_EQ (tanhApprox (inf), 0.99949944f);
    EXPECT_FLOAT_EQ (tanhApprox (-inf), -0.99949944f);
    EXPECT_FLOAT_EQ (tanhApprox (1.0e20f), 0.99949944f);
    EXPECT_FLOAT_EQ (tanhApprox (-3.0e38f), -0.99949944f);
    // NaN must come out as silence rather than propagate.
    EXPECT_EQ (tanhApprox (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (FxNodeTanhApprox, FourLaneFormGivesEachLaneTheScalarResultToTheBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Signed zeros, denormals, both NaN signs, FLT_MAX and values around 1e6 stress any branch
    // that a lane form could take differently from the scalar one.
    std::vector<float> inputs { 0.0f, -0.0f, 1.0e-40f, -1.0e-40f, 1.0e6f, -1.0e6f,
                                std::nextafter (1.0e6f, inf), -std::nextafter (1.0e6f, inf), 1.0e20f,
                                inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                                -std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max() };
    for (int i = -4000; i <= 4000; ++i)
        inputs.push_back ((float) i * 0.00273f);
    for (float v = 1.0e-6f; v < 1.0e8f; v *= 1.37f)
    {
        inputs.push_back (v);
        inputs.push_back (-v);
    }
    // Padding to a multiple of 8 lets both the 4- and 8-lane loops step through without a partial
    // tail.
    while (inputs.size() % 8 != 0)
        inputs.push_back (0.5f);

    // Bit patterns are compared so that NaN outputs can match and -0 is told apart from +0, which
    // float equality cannot do.
    const auto bits = [] (float f) {
        std::uint32_t b;
        std::memcpy (&b, &f, sizeof b);
        return b;
    };

    // Four lanes, and eight where the processor runs them.
    std::vector<float> out (inputs.size());
    for (const bool wide : { false, true })
    {
        lanes::runWidest (wide, [&] (auto width) {
            // W is the compile-time lane count that runWidest chose, used both as the loop stride
            // and as the Lanes width.
            constexpr int W = decltype (width)::value;
            for (size_t i = 0; i < inputs.size(); i += W)
                tanhApprox (lanes::Lanes<W>::load (inputs.data() + i)).store (out.data() + i);
        });

        for (size_t i = 0; i < inputs.size(); ++i)
            EXPECT_EQ (bits (out[i]), bits (tanhApprox (inputs[i]))) << "input " << inputs[i];
    }
}
