#pragma once

namespace mbfx::dsp
{

// Soft saturator of the delay and phaser feedback paths: a rational approximation of tanh that
// is odd, has slope 0.957499 at 0, stays within 0.003 of tanh for |v| <= 3, peaks near 1.0015
// and tends to 0.99949944, so a feedback loop with gain above 1 settles instead of growing.
float tanhApprox (float v) noexcept;

} // namespace mbfx::dsp
