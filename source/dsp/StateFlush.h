#pragma once

#include <cmath>
#include <limits>

namespace mbfx::dsp
{

// Recursive states (filters, followers, feedback) are set to exact zero once they decay to
// 1e-8 or less, so they never linger in denormal range. A state that is not finite (NaN or
// infinite) is cleared too, so one bad sample cannot silence its owner for good.
inline void flushStateToZero (float& state) noexcept
{
    const float magnitude = std::abs (state);

    if (! (magnitude > 1.0e-8f && magnitude <= std::numeric_limits<float>::max()))
        state = 0.0f;
}

} // namespace mbfx::dsp
