#pragma once

#include <functional>

namespace mbfx::engine::mod
{

// The LFO waveforms, which the LFO engine tabulates.

// The waveform of shape type `type` over a phase 0..1 (types above 17 or below 0 give type 0).
std::function<float (float)> makeShapeFunction (int type);

// Cubic Bezier from (0, 0) to (1, 1) with control points (x1, y1), (x2, y2), evaluated at x.
float cubicBezierEase (float x, float x1, float y1, float x2, float y2);

} // namespace mbfx::engine::mod
