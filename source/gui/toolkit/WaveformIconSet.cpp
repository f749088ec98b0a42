/*
 * Builds the eight waveform icons once, as open paths in a 100-unit box with y growing downward,
 * and serves them by index. Straight-segment shapes come from polyline, and curved ones sample
 * kSteps points of a formula. The order in buildIcons is the order icon() serves, so reordering it
 * changes which shape each index shows.
 */
#include "gui/toolkit/WaveformIconSet.h"

#include <cmath>

namespace mbfx::gui
{
namespace
{
    // Levels of the box: most shapes run between these; the sine and the exp-log hump rise
    // to y = 0.
    constexpr float kBottom = 93.0f;
    constexpr float kTop = 20.0f;
    constexpr int kSteps = 100;

    // The list must hold at least one point, since the first is dereferenced without a check.
    juce::Path polyline (std::initializer_list<juce::Point<float>> points)
    {
        juce::Path path;
        auto point = points.begin();
        path.startNewSubPath (*point);

        for (++point; point != points.end(); ++point)
            path.lineTo (*point);

        return path;
    }

    // One arch of a sine over 122 units, 11 beyond each side of the box.
    juce::Path sine()
    {
        juce::Path path;
        path.startNewSubPath (-11.0f, kBottom);

        // x steps by 1.22 from -11 and reaches 109.78 at i = 99. y is 0, the box's top, at i = 50.
        for (int i = 0; i < kSteps; ++i)
            path.lineTo ((float) (-11.0 + 1.22 * i),
                         (float) (kBottom - kBottom * std::sin (juce::MathConstants<double>::pi * i / kSteps)));

        return path;
    }

    // A hump rising along a steep power curve and falling along a square root.
    juce::Path expLog()
    {
        juce::Path path;
        path.startNewSubPath (0.0f, kBottom);

        for (int i = 0; i < kSteps; ++i)
        {
            // rise is 0 at the edges and 1 at i = 50. The left half uses power 2.8 and the right
            // half the square root; at i = 25 the point is 93 - 93 * 0.5^2.8 ≈ 79.6.
            const auto exponent = i <= 50 ? 2.8 : 0.5;
            const auto rise = 1.0 - 2.0 * std::abs ((double) i / kSteps - 0.5);
            path.lineTo ((float) i, (float) (kBottom - kBottom * std::pow (rise, exponent)));
        }

        // The loop ends at i = 99, so this line closes the fall at the box's bottom.
        path.lineTo (100.0f, kBottom);
        return path;
    }

    // An S-shaped rise: two power-2.5 halves meeting at the middle of the span.
    juce::Path sCurve()
    {
        // k = 2^1.5 makes both halves equal 0.5 at t = 0.5 (2^1.5 * 0.5^2.5 = 0.5), so they meet
        // without a jump.
        const auto k = std::pow (2.0, 1.5);

        juce::Path path;
        path.startNewSubPath (0.0f, kBottom);

        for (int i = 1; i < kSteps; ++i)
        {
            const auto t = (double) i / kSteps;
            const auto v = i < 50 ? k * std::pow (t, 2.5) : 1.0 - k * std::pow (1.0 - t, 2.5);
            path.lineTo ((float) i, (float) (kBottom - (kBottom - kTop) * v));
        }

        return path;
    }

    std::array<juce::Path, WaveformIconSet::numWaveforms> buildIcons()
    {
        return { {
            sine(),
            polyline ({ { 0.0f, kBottom }, { 50.0f, kTop }, { 100.0f, kBottom } }),
            expLog(),
            polyline ({ { 0.0f, kBottom }, { 100.0f, kTop } }),
            sCurve(),
            polyline ({ { 0.0f, kBottom }, { 25.0f, 37.0f }, { 75.0f, 76.0f }, { 100.0f, kTop } }),
            polyline ({ { 10.0f, 85.0f }, { 50.0f, 85.0f }, { 50.0f, 25.0f }, { 90.0f, 25.0f } }),
            polyline ({ { 0.0f, 50.0f },
                        { 16.5f, 50.0f },
                        { 16.5f, 40.0f },
                        { 33.0f, 40.0f },
                        { 33.0f, kBottom },
                        { 49.5f, kBottom },
                        { 49.5f, 71.0f },
                        { 66.0f, 71.0f },
                        { 66.0f, kTop },
                        { 82.5f, kTop },
                        { 82.5f, 50.0f },
                        { 100.0f, 50.0f } }),
        } };
    }
}

WaveformIconSet::WaveformIconSet() : icons (buildIcons()) {}

const juce::Path& WaveformIconSet::icon (int index) const
{
    // Index -1 or 8 both give the first icon.
    return icons[(size_t) (juce::isPositiveAndBelow (index, numWaveforms) ? index : 0)];
}
}
