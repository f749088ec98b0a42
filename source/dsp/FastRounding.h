#pragma once

#include <cmath>

namespace mbfx::dsp
{

// std::round and std::floor without the library call (SSE2 has no rounding instruction). Below
// 2^22 in magnitude the truncation, the difference to it and the final step are all exact, so
// the results are the same to the bit, the sign of a zero included; larger, infinite and NaN
// arguments go to the library.
inline float roundHalfAway (float x) noexcept
{
    if (! (std::abs (x) < 4194304.0f))
        return std::round (x);

    const float whole = std::copysign ((float) (int) x, x);
    const float step = std::abs (x - whole) >= 0.5f ? 1.0f : 0.0f;
    return whole + std::copysign (step, x);
}

inline float floorFast (float x) noexcept
{
    if (! (std::abs (x) < 4194304.0f))
        return std::floor (x);

    const float whole = std::copysign ((float) (int) x, x);
    return whole > x ? whole - 1.0f : whole;
}

} // namespace mbfx::dsp
