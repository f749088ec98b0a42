#include "gui/toolkit/HoverCornerPaths.h"

namespace mbfx::gui
{
namespace
{
    constexpr float kSideUnits = 100.0f;

    // Four brackets: vertical legs of verticalLeg units, horizontal legs ending at x = leftEnd
    // on the left corners and at x = rightEnd on the right ones.
    juce::Path cornerBrackets (float verticalLeg, float leftEnd, float rightEnd)
    {
        juce::Path brackets;
        brackets.startNewSubPath (0.0f, verticalLeg);
        brackets.lineTo (0.0f, 0.0f);
        brackets.lineTo (leftEnd, 0.0f);
        brackets.startNewSubPath (0.0f, kSideUnits - verticalLeg);
        brackets.lineTo (0.0f, kSideUnits);
        brackets.lineTo (leftEnd, kSideUnits);
        brackets.startNewSubPath (kSideUnits, verticalLeg);
        brackets.lineTo (kSideUnits, 0.0f);
        brackets.lineTo (rightEnd, 0.0f);
        brackets.startNewSubPath (kSideUnits, kSideUnits - verticalLeg);
        brackets.lineTo (kSideUnits, kSideUnits);
        brackets.lineTo (rightEnd, kSideUnits);
        return brackets;
    }
}

HoverCornerPaths::HoverCornerPaths()
    : bracketsShort (cornerBrackets (10.0f, 10.0f, 90.0f)), bracketsLong (cornerBrackets (20.0f, 20.0f, 80.0f)),
      bracketsWide (cornerBrackets (10.0f, 15.000001f, 85.0f))
{
}
}
