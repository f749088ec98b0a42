#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mbfx::gui
{
// The corner brackets drawn around a control while the mouse is over it, on a square of 100 by
// 100 units: each bracket is an open sub-path of two legs meeting at a corner of the square.
// The looks fit them to the control at every paint.
struct HoverCornerPaths
{
    HoverCornerPaths();

    // Legs of 10 units: the knobs.
    const juce::Path bracketsShort;
    // Legs of 20 units: the modulation-depth knobs.
    const juce::Path bracketsLong;
    // Vertical legs of 10 units and horizontal legs of 15: the linear sliders.
    const juce::Path bracketsWide;
};
}
