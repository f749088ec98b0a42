/*
 * Tests the Knob widget: the value texts it shows depend on its name and tempo-sync flag, it snaps
 * values near the centre for bipolar names, and each knob holds a reference to the shared
 * centre-snap name list. The free helpers syncRateText, delaySyncText, rateText and delayTimeText
 * are checked directly. Each case builds a fresh knob or slider, so no state carries over between
 * cases.
 */
#include "GuiTestSupport.h"

#include "gui/toolkit/Knob.h"
#include "gui/toolkit/KnobValueTexts.h"
#include "gui/toolkit/PanelBase.h"

using namespace mbfx::gui;

namespace
{
    class KnobTest : public testing_support::GuiTest
    {
    };
}

TEST_F (KnobTest, ValueTextsFollowTheKnobNameAndSync)
{
    struct Case
    {
        const char* name;
        bool synced;
        double value;
        const char* text;
    };
    // Values outside 0..1 in synced mode give an empty text, while the unsynced vowel text clamps
    // to its ends, as the 2.0 and -1.0 cases show.
    const Case cases[] = {
        { "Rate", false, 0.0, "0.01 Hz" },
        { "Rate", false, 0.5, "0.447 Hz" },
        { "Rate", false, 1.0, "20 Hz" },
        { "Rate", true, 0.0, "16/1" },
        { "Rate", true, 0.5, "1/2T" },
        { "Rate", true, 1.0, "1/64" },
        { "Rate", true, -0.1, "" },
        { "Time", false, 0.0, "30.1 ms" },
        { "Time", false, 0.5, "173.2 ms" },
        { "Time", false, 1.0, "1000 ms" },
        { "Ping", false, 0.5, "173.2 ms" },
        { "Pong", false, 1.0, "1000 ms" },
        { "Time", true, 0.0, "1/128" },
        { "Time", true, 0.5, "1/8T" },
        { "Time", true, 1.0, "1/1" },
        { "Ping", true, 1.1, "" },
        { "Pong", true, 0.0, "1/128" },
        { "Vowel", false, 0.0, "A" },
        { "Vowel", false, 0.5, "e" },
        { "Vowel", false, 1.0, "u" },
        { "Vowel", false, 2.0, "u" },
        { "Vowel", false, -1.0, "A" },
        { "Vowel", true, 0.5, "e" },
        // Any other name, also one differing only in case, shows no text.
        { "Depth", false, 0.5, "" },
        { "rate", false, 0.5, "" },
        { "", false, 0.5, "" },
        { "Depth", true, 0.5, "" },
    };

    // setName and setTempoSync run before getTextFromValue, since the text is chosen from both.
    for (const auto& c : cases)
    {
        mbfx::gui::Knob knob;
        knob.setName (c.name);
        knob.setTempoSync (c.synced);
        EXPECT_EQ (knob.getTextFromValue (c.value), juce::String (c.text))
            << "'" << c.name << "' synced " << c.synced << " at " << c.value;
    }
}

TEST_F (KnobTest, NoteLengthTablesRunFromShortestToLongestEnds)
{
    // Index = v x 26.9999 truncated; delay index = 21 - floor (v x 21.9999).
    EXPECT_EQ (syncRateText (1.0 / 26.9999 * 3.5), "2/1D");
    EXPECT_EQ (syncRateText (1.2), "");
    EXPECT_EQ (delaySyncText (-0.1), "");
    // The delay index is 21 - floor (0.05 x 21.9999) = 21 - 1 = 20.
    EXPECT_EQ (delaySyncText (0.05), "1/64T");
    // With sync on, rateText and delayTimeText give the same strings as the sync tables.
    EXPECT_EQ (rateText (0.5, true), syncRateText (0.5));
    EXPECT_EQ (delayTimeText (0.5, true), delaySyncText (0.5));
}

TEST_F (KnobTest, SnapsToTheCentreBetweenSinglePrecisionBounds)
{
    struct Case
    {
        const char* kind;
        double value, expected;
    };
    const Case cases[] = {
        // Strip and crossover knobs: 0.47f is just below 0.47, so 0.47 snaps.
        { "strip", 0.4699, 0.4699 },
        { "strip", 0.47, 0.5 },
        { "strip", 0.5299, 0.5 },
        { "strip", 0.53, 0.53 },
        { "strip", 0.0, 0.0 },
        { "strip", 1.0, 1.0 },
        // A bipolar unit knob: 0.49f is just above 0.49 and 0.51f just below 0.51.
        { "Offset", 0.49, 0.49 },
        { "Offset", 0.495, 0.5 },
        { "Offset", 0.505, 0.5 },
        { "Offset", 0.51, 0.51 },
        { "Attack ", 0.495, 0.5 },
        { "low", 0.5001, 0.5 },
        // Names that are not bipolar never snap.
        { "Depth", 0.495, 0.495 },
        { "Attack", 0.495, 0.495 },
        { "LOW", 0.495, 0.495 },
    };

    for (const auto& c : cases)
    {
        const juce::String kind (c.kind);
        double snapped = 0.0;
        if (kind == "strip")
        {
            PanelBase::CentreSnapSlider slider;
            // The strip slider is driven by an absolute drag and the knob by a velocity drag.
            snapped = slider.snapValue (c.value, juce::Slider::absoluteDrag);
        }
        else
        {
            mbfx::gui::Knob knob;
            knob.setName (kind);
            snapped = knob.snapValue (c.value, juce::Slider::velocityDrag);
        }
        // The exact comparison holds because the value either comes back unchanged or becomes
        // exactly 0.5.
        EXPECT_EQ (snapped, c.expected) << "'" << c.kind << "' at " << c.value;
    }
}

TEST_F (KnobTest, KnobsHoldTheSharedCentreSnapList)
{
    juce::SharedResourcePointer<CentreSnapKnobNames> names;
    // The test's own pointer already holds one reference, so counts are measured against this
    // baseline.
    const int before = names.getReferenceCount();
    {
        mbfx::gui::Knob a, b;
        EXPECT_EQ (names.getReferenceCount(), before + 2);
    }
    // Destroying both knobs releases their two references.
    EXPECT_EQ (names.getReferenceCount(), before);
}
