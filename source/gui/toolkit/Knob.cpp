/*
 * Picks a knob's value text and its centre snap from its component name alone.
 */
#include "gui/toolkit/Knob.h"

#include "gui/toolkit/KnobValueTexts.h"

namespace mbfx::gui
{
namespace
{
    // Single-precision bounds compared as double: 0.49f lies just above 0.49, 0.51f just below 0.51.
    constexpr float kSnapLow = 0.49f, kSnapHigh = 0.51f;
}

juce::String Knob::getTextFromValue (double value)
{
    const auto& name = getName();
    if (name == "Rate")
        return rateText (value, tempoSync);
    if (name == "Time" || name == "Ping" || name == "Pong")
        return delayTimeText (value, tempoSync);
    if (name == "Vowel")
        return vowelText (value);
    return {};
}

// Snaps only inside the open band: a listed knob dragged to 0.495 returns 0.5, while 0.48, 0.52 or
// any unlisted knob pass unchanged.
double Knob::snapValue (double attemptedValue, DragMode)
{
    if (centreSnapNames->contains (getName()) && attemptedValue > kSnapLow && attemptedValue < kSnapHigh)
        return 0.5;
    return attemptedValue;
}
}
