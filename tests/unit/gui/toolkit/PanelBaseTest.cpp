/*
 * Tests PanelBase through ProbePanel, which records its layout area on every resize and exposes
 * protected members to the tests. The checks cover the recorded area, the parameter id prefixes,
 * and the colour scheme shared between panels. They also cover how setupSlider configures a knob
 * and when it sends a look change to the knob's children.
 */
#include "GuiTestSupport.h"

#include "gui/toolkit/KnobLooks.h"
#include "gui/toolkit/PanelBase.h"

using namespace mbfx::gui;

namespace
{
    class PanelBaseTest : public testing_support::GuiTest
    {
    };

    struct ProbePanel : PanelBase
    {
        // resized calls updateLayout, which records the area, so every setSize or setBounds
        // refreshes layoutArea.
        void updateLayout() override { recordLayoutArea(); }
        void resized() override { updateLayout(); }

        using PanelBase::bandPrefixes;
        using PanelBase::colourScheme;
        using PanelBase::layoutArea;
        using PanelBase::layoutAreaF;
        using PanelBase::unitPrefixes;
    };

    // A child of the knob hears a look change only through the framework's notification of the
    // knob and its children (the slider also calls its own lookAndFeelChanged when restyled).
    struct LookChangeProbe : juce::Component
    {
        void lookAndFeelChanged() override { ++lookChanges; }

        int lookChanges = 0;
    };
}

TEST_F (PanelBaseTest, RecordsItsAreaInTheLayoutStep)
{
    ProbePanel panel;
    EXPECT_TRUE (panel.layoutArea.isEmpty());
    EXPECT_TRUE (panel.layoutAreaF.isEmpty());

    panel.setSize (300, 120);
    EXPECT_EQ (panel.layoutArea, juce::Rectangle<int> (0, 0, 300, 120));
    EXPECT_EQ (panel.layoutAreaF, juce::Rectangle<float> (0.0f, 0.0f, 300.0f, 120.0f));

    // Moving and resizing together still gives an area at the origin; the recorded area is local,
    // not the position in the parent.
    panel.setBounds (17, 9, 64, 33);
    EXPECT_EQ (panel.layoutArea, juce::Rectangle<int> (0, 0, 64, 33));
}

TEST_F (PanelBaseTest, BuildsParameterIdsFromBandAndUnitPrefixes)
{
    ProbePanel panel;
    ASSERT_EQ (panel.bandPrefixes.size(), 3);
    ASSERT_EQ (panel.unitPrefixes.size(), 8);

    // An id is the plain concatenation of band prefix, unit prefix and control name.
    EXPECT_EQ (panel.bandPrefixes[0] + panel.unitPrefixes[0] + "knob1", "low_unit1_knob1");
    EXPECT_EQ (panel.bandPrefixes[1] + panel.unitPrefixes[0] + "onoff", "mid_unit1_onoff");
    EXPECT_EQ (panel.bandPrefixes[2] + "bandctrl_in", "high_bandctrl_in");
    EXPECT_EQ (panel.unitPrefixes[7], "unit8_");
}

TEST_F (PanelBaseTest, PanelsShareTheColourSchemeAndTheLastOneReleasesIt)
{
    {
        ProbePanel first, second;
        EXPECT_EQ (&first.colourScheme.get(), &second.colourScheme.get());
        // Two panels hold two references to one shared scheme.
        EXPECT_EQ (first.colourScheme.getReferenceCount(), 2);
    }

    juce::SharedResourcePointer<ColourScheme> scheme;
    // A count of 1 on a fresh pointer shows that the two panels gave up their references when they
    // went out of scope.
    EXPECT_EQ (scheme.getReferenceCount(), 1);
    EXPECT_EQ ((*scheme)[19].getARGB(), 0xff248984u);
}

TEST_F (PanelBaseTest, SetupSliderMakesAContinuousRotaryKnob)
{
    juce::SharedResourcePointer<UnitKnobLook> look;
    ProbePanel panel;
    juce::Slider knob;
    knob.setValue (0.3);

    // The knob is set to 0.3 before this call, so the value check below shows that setupSlider
    // keeps it.
    panel.setupSlider (knob, look, "Test", "FX Knob  :  ");

    EXPECT_EQ (knob.getParentComponent(), &panel);
    EXPECT_EQ (panel.getIndexOfChildComponent (&knob), panel.getNumChildComponents() - 1);
    EXPECT_TRUE (knob.isVisible());
    EXPECT_EQ (knob.getName(), "Test");
    EXPECT_EQ (knob.getTooltip(), "FX Knob  :  ");
    EXPECT_EQ (&knob.getLookAndFeel(), static_cast<juce::LookAndFeel*> (look));

    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);

    const auto rotary = knob.getRotaryParameters();
    // The sweep runs from 1.2 pi to 2.8 pi radians, which is 1.6 pi or 288 degrees, and stops at
    // the ends.
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 3.7699115f);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 8.796459f);
    EXPECT_TRUE (rotary.stopAtEnd);

    EXPECT_EQ (knob.getMinimum(), 0.0);
    EXPECT_EQ (knob.getMaximum(), 1.0);
    // Interval 0 makes the knob continuous, with no step.
    EXPECT_EQ (knob.getInterval(), 0.0);
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.3);

    EXPECT_EQ (knob.findColour (juce::Slider::rotarySliderOutlineColourId).getARGB(), 0xff000000u);
    EXPECT_EQ (knob.findColour (juce::Slider::textBoxTextColourId).getARGB(), 0xffccccccu);
}

TEST_F (PanelBaseTest, SetupSliderAgainWithTheSameLookSendsNoLookChange)
{
    juce::SharedResourcePointer<UnitKnobLook> look;
    juce::SharedResourcePointer<MacroKnobLook> otherLook;
    ProbePanel panel;
    juce::Slider knob;
    LookChangeProbe probe;
    knob.addChildComponent (probe);

    // The first setup with a new look notifies the knob's child once.
    panel.setupSlider (knob, look, "Time", {});
    EXPECT_EQ (probe.lookChanges, 1);

    // Setting up again with the same look sends nothing, so the count stays at 1.
    panel.setupSlider (knob, look, "Time", {});
    EXPECT_EQ (probe.lookChanges, 1);

    panel.setupSlider (knob, otherLook, "Time", {});
    EXPECT_EQ (probe.lookChanges, 2);
    EXPECT_EQ (&knob.getLookAndFeel(), static_cast<juce::LookAndFeel*> (otherLook));

    // Detaches the look before the knob is destroyed.
    knob.setLookAndFeel (nullptr);
}
