/*
 * Defines the LFO waveforms as functions of a phase 0..1, picked by an integer shape type.
 * makeShapeFunction wraps the shape switch in a callable that the LFO engine samples into its
 * tables. cubicBezierEase solves one easing curve used by one of the types.
 */
#include "engine/modulation/LfoShapes.h"
#include "dsp/Mappings.h"
#include <juce_core/juce_core.h>
#include <cmath>

namespace mbfx::engine::mod
{

namespace
{
    double upCurve (float x)
    {
        // k = 0.5^-1.8 = 2^1.8 ≈ 3.48, chosen so that k * 0.5^2.8 = 0.5: both halves meet at (0.5,
        // 0.5), giving an S-curve from 0 to 1.
        const double k = std::pow (0.5, -1.8);
        const double xd = x;
        return xd < 0.5 ? k * std::pow (xd, 2.8) : 1.0 - k * std::pow (1.0 - xd, 2.8);
    }

    float shapeValue (int type, float x)
    {
        switch (type)
        {
            case 1: return dsp::curveRaisedCosine (x + 0.5f);
            // A triangle rising to 1 at x = 0.5 and falling back to 0; x = 0.25 and x = 0.75 both
            // give 0.5.
            case 2: return 2.0f * x <= 1.0f ? 2.0f * x : 2.0f - 2.0f * x;
            case 3:
            {
                // The same triangle shifted by half a cycle, so it starts at 1 and dips to 0 at x
                // = 0.5.
                float xs = x + 0.5f;
                if (xs >= 1.0f)
                    xs -= 1.0f;
                const float t = 2.0f * xs;
                return t <= 1.0f ? t : 2.0f - t;
            }
            case 4: return std::pow (1.0f - 2.0f * std::abs (x - 0.5f), 2.3f);
            case 5:
            {
                const float b = 1.0f - 2.0f * std::abs (x - 0.5f);
                return x <= 0.5f ? std::pow (b, 2.8f) : std::pow (b, 0.3f);
            }
            case 6: return x;
            case 7: return (float) upCurve (x);
            case 8: return cubicBezierEase (x, 0.1f, 1.5f, 0.9f, -0.5f);
            case 9: return 1.0f - x;
            case 10: return (float) (1.0 - upCurve (x));
            case 11: return 1.0f - x * x * x * x;
            case 12:
            {
                const double xd = x;
                // Three pieces that join: at 0.35 both branches give 0.65, and at 0.65 both give
                // 0.35, so the shape rises, dips back, then rises again to 1 at x = 1.
                return (float) (xd < 0.35 ? 1.85714 * xd : (xd < 0.65 ? 1.0 - xd : 1.85714 * xd - 0.85714));
            }
            case 13:
            {
                const double xd = x;
                return (float) (xd < 0.35 ? 1.0 - 1.85714 * xd : (xd < 0.65 ? xd : 1.85714 - 1.85714 * xd));
            }
            case 14: return x <= 0.5f ? 1.0f : 0.0f;
            case 15:
            case 16:
            {
                // atan of a steep sine, scaled by 2/π to -1..1 and then to 0..1: a square-like
                // wave, high over the first half, with softened edges.
                const float v = std::atan (100.0f * std::sin (juce::MathConstants<float>::twoPi * x)) * 2.0f * 0.31831f * 0.5f + 0.5f;
                return juce::jlimit (0.0f, 1.0f, v);
            }
            case 17: return 1.0f;
            // Type 0 and any out-of-range type land here.
            default: return juce::jlimit (0.0f, 1.0f, dsp::curveRaisedCosine (x));
        }
    }
}

std::function<float (float)> makeShapeFunction (int type)
{
    return [type] (float x) { return shapeValue (type, x); };
}

float cubicBezierEase (float x, float x1, float y1, float x2, float y2)
{
    const float a3 = 1.0f - 3.0f * x2 + 3.0f * x1;
    const float a2 = 3.0f * x2 - 6.0f * x1;
    const float a1 = 3.0f * x1;

    // Newton iterations on X(t) = x, starting from t = x. Each is clamped to 0..1 so that Y is
    // evaluated on the curve's own span.
    float t = x;
    for (int i = 0; i < 5; ++i)
    {
        const float xt = ((a3 * t + a2) * t + a1) * t;
        const float slope = (3.0f * a3 * t + 2.0f * a2) * t + a1;
        // A flat spot in X(t) has no Newton step; keep the current estimate there.
        if (slope != 0.0f)
            t -= (xt - x) / slope;
        t = juce::jlimit (0.0f, 1.0f, t);
    }

    const float b3 = 1.0f - 3.0f * y2 + 3.0f * y1;
    const float b2 = 3.0f * y2 - 6.0f * y1;
    const float b1 = 3.0f * y1;
    return ((b3 * t + b2) * t + b1) * t;
}

} // namespace mbfx::engine::mod
