#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace mbfx::core
{

// The one reader of numbers stored as text (state attributes, preset and unit-preset values,
// settings). It reads the number at the start of the text as the framework's reader does, after
// white space (the no-break and other Unicode spaces included). An exponent with more than nine
// significant digits reads as not finite instead of reaching the framework's reader, which sums
// the digits in an int. None when the text does not start with a number.
std::optional<double> leadingNumber (const juce::String& text);

// The number as a finite value: none when the text does not start with a number or the number is
// not finite ("nan", "nan(1)", "inf", "1e400", "1e4294967296").
std::optional<double> finiteNumber (const juce::String& text);

// Where the number that leadingNumber reads is written in the text: the index of its first
// character and its length, in characters. None when the text does not start with a number, or
// its exponent is too long to read (a number that is never finite).
std::optional<juce::Range<int>> leadingNumberSpan (const juce::String& text);

} // namespace mbfx::core
