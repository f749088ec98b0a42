#pragma once

#include <cmath>

namespace mbfx::dsp
{

// std::fmod (x, 1) for a phase: a running phase plus a step or offset below 1 lies in [0, 2),
// where x - 1 is exact (both within a factor of two), so the result is the same to the bit
// without the library call; anything else goes to fmod.
inline float wrapUnit (float x) noexcept
{
    if (x >= 0.0f && x < 2.0f)
        return x >= 1.0f ? x - 1.0f : x;

    return std::fmod (x, 1.0f);
}

} // namespace mbfx::dsp
