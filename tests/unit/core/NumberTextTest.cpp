/*
 * Checks the text-to-number readers against a table of inputs. leadingNumber reads whatever number
 * starts the text, even NaN or infinity. finiteNumber keeps only finite results. leadingNumberSpan
 * gives where that number sits in the text, after any leading spaces. The cases cover leading
 * spaces including a no-break space, trailing text, NaN and infinity spellings, exponents too
 * large for any integer type, and underflow to zero.
 */
#include <gtest/gtest.h>
#include "core/NumberText.h"

#include <cmath>

using namespace mbfx::core;

namespace
{
    struct NumberCase
    {
        const char* text;
        bool isNumber;
        bool isFinite;
        double value; // checked when finite
    };

    // A no-break space (U+00A0), built from its code point.
    const juce::String nbsp = juce::String::charToString ((juce::juce_wchar) 0xa0);
}

TEST (NumberText, ReadsTheLeadingNumberAndTellsNonFiniteOnes)
{
    // Huge exponents, even past the 32-bit range, must overflow to infinity rather than wrap. The
    // long exponent in "1e0000000000000000001" is still 1, giving 10. "1e-400" underflows to zero,
    // which counts as finite.
    const NumberCase cases[] = {
        { "0.5", true, true, 0.5 },
        { " 7", true, true, 7.0 },
        { "-2.25e1", true, true, -22.5 },
        { "0.f", true, true, 0.0 },
        { "12abc", true, true, 12.0 },
        { "", false, false, 0 },
        { "abc", false, false, 0 },
        { "nan", true, false, 0 },
        { "NaN", true, false, 0 },
        { "-nan", true, false, 0 },
        { "nan(123)", true, false, 0 },
        { "inf", true, false, 0 },
        { "-Infinity", true, false, 0 },
        { "1e400", true, false, 0 },
        { "1e4294967296", true, false, 0 },
        { "1e99999999999", true, false, 0 },
        { "-1e-99999999999", true, false, 0 },
        { "1e0000000000000000001", true, true, 10.0 },
        { "1e-400", true, true, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto read = leadingNumber (c.text);
        EXPECT_EQ (read.has_value(), c.isNumber);
        const auto finite = finiteNumber (c.text);
        EXPECT_EQ (finite.has_value(), c.isFinite);
        // Both flags are required so a failing case with no value reports the mismatch above
        // without dereferencing an empty optional.
        if (c.isFinite && finite.has_value())
        {
            EXPECT_DOUBLE_EQ (*finite, c.value);
        }
    }
}

TEST (NumberText, UnicodeSpacesBeforeANumberAreSkipped)
{
    EXPECT_FALSE (finiteNumber (nbsp + "nan").has_value());
    // ASSERT rather than EXPECT, so the dereference on the next line never touches an empty
    // optional.
    ASSERT_TRUE (leadingNumber (nbsp + "nan").has_value());
    EXPECT_TRUE (std::isnan (*leadingNumber (nbsp + "nan")));
    EXPECT_DOUBLE_EQ (*finiteNumber (nbsp + "3"), 3.0);
}

TEST (NumberText, TheSpanIsTheNumberAsWrittenAfterTheSpaces)
{
    // The span leaves out leading spaces, including the no-break space, and stops at the first
    // character that cannot continue the number. So "0.f" keeps "0." and a trailing " px" or
    // non-ASCII text is cut off.
    const std::pair<juce::String, juce::String> cases[] = {
        { "0.f", "0." },
        { "12abc", "12" },
        { "-2.25e1 px", "-2.25e1" },
        { "+7", "+7" },
        { nbsp + " 0.5\n", "0.5" },
        { "5" + juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe4\xb8\xad"), 3), "5" },
    };
    for (const auto& [text, number] : cases)
    {
        const auto span = leadingNumberSpan (text);
        ASSERT_TRUE (span.has_value()) << text;
        EXPECT_EQ (text.substring (span->getStart(), span->getEnd()), number) << text;
    }

    // A lone sign has no digits, and an overflowing exponent gives no span either. In that it
    // follows finiteNumber rather than leadingNumber.
    for (const char* none : { "", "abc", " ", "-", "1e99999999999" })
        EXPECT_FALSE (leadingNumberSpan (none).has_value()) << none;
}
