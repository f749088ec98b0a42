#pragma once

#include <limits>

namespace mbfx::dsp
{

// The result of a costly mapping (a power, an exponential) of one control value, computed again
// only when the value changes: per block it then costs a comparison and gives the very result a
// fresh call would. A value that is not a number never matches, so it is always mapped anew.
class CachedMapping
{
public:
    template<typename Mapping>
    float operator() (float value, Mapping&& mapping)
    {
        if (! (value == input))
        {
            input = value;
            output = mapping (value);
        }
        return output;
    }

    // Forgets the cached pair, for when the mapping itself changed (a new sample rate).
    void clear() noexcept { input = std::numeric_limits<float>::quiet_NaN(); }

private:
    float input = std::numeric_limits<float>::quiet_NaN();
    float output = 0.0f;
};

} // namespace mbfx::dsp
