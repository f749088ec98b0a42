#pragma once

#include <cmath>

namespace mbfx::dsp
{

// Level at and below which a gain in decibels counts as silence.
constexpr float kSilenceDecibels = -100.0f;

// 10^(dB / 20), and exactly 0 at kSilenceDecibels and below.
inline float gainFromDecibels (float decibels) noexcept
{
    return decibels > kSilenceDecibels ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

} // namespace mbfx::dsp
