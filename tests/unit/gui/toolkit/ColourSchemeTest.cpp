/*
 * Checks that the shared ColourScheme holds exactly the listed twenty-one ARGB values, and that
 * CentreSnapKnobNames holds exactly its eleven names and looks them up by exact match. Both are
 * reached through juce::SharedResourcePointer. The tests therefore also check that pointers alive
 * at the same time share one instance, and that a new instance built after the last reference is
 * gone holds the same data.
 */
#include <gtest/gtest.h>

#include "gui/toolkit/CentreSnapKnobNames.h"
#include "gui/toolkit/ColourScheme.h"

using mbfx::gui::CentreSnapKnobNames;
using mbfx::gui::ColourScheme;

namespace
{
    // Entries 2, 5 and 6 are the shades derived from entry 1.
    const juce::uint32 expectedColours[ColourScheme::numEntries] = {
        0xff262624,
        0xff4b4b48,
        0xff494948,
        0xff020202,
        0xff1a1a19,
        0xff373736,
        0xff272726,
        0xff3cb37a,
        0xff1781c7,
        0xffee7800,
        0xfff09199,
        0xffffdc00,
        0xffea5550,
        0xffbbdbf3,
        0xff909090,
        0xff00a3a7,
        0xffe62f8b,
        0xfffdede4,
        0xffcccccc,
        0xff248984,
        0xffffffff,
    };

    // Compares every entry by its packed ARGB value and names the entry index on failure.
    void expectSchemeColours (const ColourScheme& scheme)
    {
        for (int entry = 0; entry < ColourScheme::numEntries; ++entry)
            EXPECT_EQ (scheme[entry].getARGB(), expectedColours[entry]) << "entry " << entry;
    }
}

TEST (ColourScheme, HoldsTheTwentyOneColoursIncludingTheDerivedShades)
{
    juce::SharedResourcePointer<ColourScheme> scheme;
    expectSchemeColours (*scheme);
}

TEST (ColourScheme, IsSharedAndRebuiltAfterTheLastRelease)
{
    {
        juce::SharedResourcePointer<ColourScheme> first;
        // A count other than 1 means an instance is already held elsewhere, and the counts checked
        // below would not hold.
        ASSERT_EQ (first.getReferenceCount(), 1);

        {
            juce::SharedResourcePointer<ColourScheme> second;
            EXPECT_EQ (&first.get(), &second.get());
            EXPECT_EQ (first.getReferenceCount(), 2);
        }

        EXPECT_EQ (first.getReferenceCount(), 1);
    }

    // No reference remains after the block above, so this builds a new instance, whose colours
    // must match the table again.
    juce::SharedResourcePointer<ColourScheme> fresh;
    EXPECT_EQ (fresh.getReferenceCount(), 1);
    expectSchemeColours (*fresh);
}

TEST (CentreSnapKnobNames, ListsTheBipolarKnobsExactly)
{
    juce::SharedResourcePointer<CentreSnapKnobNames> names;

    // The trailing spaces in "Attack " and "Sustain " are part of the names.
    const juce::StringArray expected { "L-R Offst", "Offset", "L-Shift", "R-Shift", "Attack ", "Sustain ",
                                       "low", "mid", "high", "Spread", "F-Shift" };
    EXPECT_EQ (names->names, expected);

    struct Case
    {
        const char* name;
        bool bipolar;
    };

    // Lookup is exact: a change of case, a missing trailing space or the empty string all miss.
    const Case cases[] = {
        { "Attack ", true },
        { "Attack", false },
        { "Sustain ", true },
        { "Sustain", false },
        { "low", true },
        { "LOW", false },
        { "Low", false },
        { "F-Shift", true },
        { "Gain", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (names->contains (c.name), c.bipolar) << "\"" << c.name << "\"";
}

TEST (CentreSnapKnobNames, IsSharedAndRebuiltAfterTheLastRelease)
{
    {
        juce::SharedResourcePointer<CentreSnapKnobNames> first, second;
        EXPECT_EQ (&first.get(), &second.get());
        EXPECT_EQ (first.getReferenceCount(), 2);
    }

    juce::SharedResourcePointer<CentreSnapKnobNames> fresh;
    EXPECT_EQ (fresh.getReferenceCount(), 1);
    EXPECT_EQ (fresh->names.size(), 11);
}
