#include "dsp/TanhApprox.h"

#include <cmath>

namespace mbfx::dsp
{

namespace
{
    constexpr float kLimit = 0.99949944f;     // the value the curve tends to for large |v|
    constexpr float kLargeInput = 1.0e6f;     // beyond this the ratio equals kLimit in float
}

float tanhApprox (float v) noexcept
{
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
