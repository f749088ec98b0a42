#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mbfx::gui
{
// The filled icons of the button looks, parsed once from their outlines; one instance per
// process, held through juce::SharedResourcePointer by the looks that draw them. Each icon is
// fitted into its place in the button at every paint, so only its proportions matter; holes
// are sub-paths running the other way round (non-zero winding). Read-only after construction.
class IconSet
{
public:
    IconSet();

    // Top bar: back chevron (10 x 14), undo arrow and its mirror image (8 x 6), and the
    // three-bar menu icon (700 x 500), which the unit-preset menu button shows too.
    const juce::Path chevronLeft, undo, redo, menuBars;

    // LFO and envelope-follower options: tempo sync, phase inversion, exponential curve,
    // saturation, side-chain.
    const juce::Path metronome, phaseInvert, exponent, fuelPump, plugs;

    // Unit and strip buttons: vertical double arrow (5 x 8), padlocks (700 x 850 closed,
    // 700 x 900 open), die and eraser (512 square), power symbol (512 square), and the
    // collapse triangles (576 x 1024 pointing right, 1024 x 576 pointing down).
    const juce::Path upDownArrow, padlockClosed, padlockOpen, die, eraser, power, triangleRight, triangleDown;

    // The editor's information sign (924 x 922.7): a disc with the dot and the slanted stem
    // of a lower-case italic i cut out.
    const juce::Path information;

    // Modulation drag handles: a four-way arrow (512 square) whose tips touch the middles of
    // the four sides.
    const juce::Path fourWayArrow;
};
}
