#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace mbfx::gui
{
// The display order of a band's five effect units: order[k] is the unit shown in slot k.
// Stored as the GUI-state text "fxOrder<band>", five numbers joined by "_".
using UnitOrder = std::array<int, 5>;

constexpr UnitOrder defaultUnitOrder { 0, 1, 2, 3, 4 };

// True when the five entries hold each unit index 0..4 exactly once.
bool isUnitOrder (const int* order);

// The order an order text gives: its first five numbers when they are a permutation of the
// five units, otherwise the default order. Too few numbers, repeats, numbers outside 0..4
// and text fall back, so no slot ever names a unit that does not exist.
UnitOrder unitOrderFromText (const juce::String& text);

// "0_1_2_3_4" for the default order.
juce::String unitOrderText (const UnitOrder& order);

// The "_"-separated tokens of an order, collapse or lock text, as the editor splits them.
juce::StringArray guiStateTokens (const juce::String& text);

// The integer value of a token: leading whitespace, an optional minus sign and digits; any
// other start counts as 0. Saturates instead of overflowing on over-long digit strings.
int guiStateTokenValue (const juce::String& token);
}
