/*
 * Reads a number at the start of a text, after any spaces, through the framework's double reader:
 * leadingNumber gives its value, leadingNumberSpan where it stands in characters, and finiteNumber
 * only a finite value. A number whose exponent has more than nine significant digits is caught
 * first, before the reader can overflow on it.
 */
#include "core/NumberText.h"

#include <cmath>

namespace mbfx::core
{

namespace
{
    bool isAsciiDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

    // Spaces the framework's reader does not skip but a hand-edited file may hold.
    bool isSpace (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isWhitespace (c) || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200b)
               || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000 || c == 0xfeff;
    }

    // The framework's reader sums the exponent's digits in an int, which more than nine
    // significant digits overflow.
    constexpr int maxExponentDigits = 9;

    bool hasOverlongExponent (juce::String::CharPointerType p)
    {
        if (*p == '-' || *p == '+')
            ++p;
        int mantissaDigits = 0;
        for (bool point = false;; ++p)
        {
            if (isAsciiDigit (*p))
                ++mantissaDigits;
            else if (*p == '.' && ! point)
                point = true;
            else
                break;
        }
        // With no mantissa digit (".e5", "e5") there is no number here to guard, so the reader
        // decides alone.
        if (mantissaDigits == 0 || (*p != 'e' && *p != 'E'))
            return false;
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        // Leading zeros are not counted: "1e0000000005" has one digit and passes, "1e1234567890"
        // has ten and is caught.
        while (*p == '0')
            ++p;
        int digits = 0;
        for (; isAsciiDigit (*p); ++p)
            ++digits;
        return digits > maxExponentDigits;
    }
}

std::optional<double> leadingNumber (const juce::String& text)
{
    auto start = text.getCharPointer();
    while (isSpace (*start))
        ++start;

    // NaN, not empty, because a number is there; finiteNumber then refuses it as not finite.
    if (hasOverlongExponent (start))
        return std::numeric_limits<double>::quiet_NaN();

    auto end = start;
    const auto value = juce::CharacterFunctions::readDoubleValue (end);
    if (end == start)
        return std::nullopt;
    return value;
}

std::optional<juce::Range<int>> leadingNumberSpan (const juce::String& text)
{
    auto start = text.getCharPointer();
    while (isSpace (*start))
        ++start;

    if (hasOverlongExponent (start))
        return std::nullopt;

    auto end = start;
    juce::CharacterFunctions::readDoubleValue (end);
    if (end == start)
        return std::nullopt;

    // Counted in characters, not bytes: for "  2.5x" the span starts at 2 and has length 3.
    const auto first = (int) text.getCharPointer().lengthUpTo (start);
    return juce::Range<int>::withStartAndLength (first, (int) start.lengthUpTo (end));
}

std::optional<double> finiteNumber (const juce::String& text)
{
    const auto value = leadingNumber (text);
    if (value.has_value() && std::isfinite (*value))
        return value;
    return std::nullopt;
}

} // namespace mbfx::core
