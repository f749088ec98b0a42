/*
 * Builds the fixed list of bipolar knob names that contains() matches case-sensitively.
 */
#include "gui/toolkit/CentreSnapKnobNames.h"

namespace mbfx::gui
{
CentreSnapKnobNames::CentreSnapKnobNames()
    : names { "L-R Offst", "Offset", "L-Shift", "R-Shift", "Attack ", "Sustain ",
              "low", "mid", "high", "Spread", "F-Shift" }
{
}
}
