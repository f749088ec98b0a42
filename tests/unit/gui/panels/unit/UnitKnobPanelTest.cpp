/*
 * Checks the knob column and the mix slider of an effect unit: their pixel layouts at several
 * sizes, the names, tooltips, ranges and colours they start with, which unit-1 parameters they
 * bind to, and when the knob's value popup turns on. Both widgets carry five values in one order:
 * the main value, then the depth and source of slot 1, then those of slot 2. Tests set these
 * values, read them back and reset them. The widgets are built directly in each test, and only the
 * binding test uses the parameter tree of the fixture's processor.
 */
#include "GuiTestSupport.h"
#include "MouseEvents.h"
#include "ProcessorFixture.h"

#include "gui/panels/unit/MixSlider.h"
#include "gui/panels/unit/UnitKnobPanel.h"

using namespace mbfx::gui;

namespace
{
    class UnitKnobPanelTest : public testing_support::GuiTest
    {
    protected:
        // Parameter tree of the fixture's processor, which attachToParameters binds the widgets
        // to.
        juce::AudioProcessorValueTreeState& tree() { return *processor.getValueTreeState(); }
        // Reads a parameter's current value by ID, so a bound control's write can be checked.
        float param (const juce::String& id) { return testing_support::getParam (processor, id); }

        // A new processor is built with each test's fixture, so parameter writes do not carry from
        // one test to the next.
        mbfx::shell::PluginProcessor processor;
    };

    using Rect = juce::Rectangle<int>;
}

TEST_F (UnitKnobPanelTest, KnobColumnLaysOutTheKnobAndTwoSlotsBelowIt)
{
    // Each case gives a panel size and the bounds expected for the knob and its two slots. The
    // knob height is the width times 1.17, cut down to an integer: 45 x 1.17 = 52.65 gives 52, not
    // 53.
    const struct
    {
        int w, h;
        Rect knob, slot1, slot2;
    } cases[] = {
        { 60, 150, { 0, 0, 60, 70 }, { 0, 93, 28, 28 }, { 32, 93, 28, 28 } },
        { 45, 120, { 0, 0, 45, 52 }, { 0, 73, 21, 21 }, { 24, 73, 21, 21 } },
        { 53, 115, { 0, 0, 53, 62 }, { 0, 74, 25, 25 }, { 28, 74, 25, 25 } }, // the unit panel's columns at 275 x 176
    };

    // Each size gets a new panel, so no bounds carry over from an earlier case.
    for (const auto& c : cases)
    {
        UnitKnobPanel panel;
        panel.setSize (c.w, c.h);
        EXPECT_EQ (panel.getKnob().getBounds(), c.knob) << c.w << " x " << c.h;
        EXPECT_EQ (panel.getSlot (0).getBounds(), c.slot1) << c.w << " x " << c.h;
        EXPECT_EQ (panel.getSlot (1).getBounds(), c.slot2) << c.w << " x " << c.h;
    }

    // 100 x 1.17 is 116.99999 in single precision.
    UnitKnobPanel wide;
    wide.setSize (100, 200);
    EXPECT_EQ (wide.getKnob().getHeight(), 116);

    // Too small for a slot of one pixel: both slots lose their bounds.
    UnitKnobPanel tiny;
    // The panel is first laid out at a normal size, so the empty bounds afterwards show that the
    // slots were cleared and were not simply never laid out.
    tiny.setSize (60, 150);
    tiny.setSize (3, 10);
    // At this size the layout keeps no slot rectangles.
    EXPECT_TRUE (tiny.getLayout().slots.isEmpty());
    EXPECT_TRUE (tiny.getSlot (0).getBounds().isEmpty());
    EXPECT_TRUE (tiny.getSlot (1).getBounds().isEmpty());
}

TEST_F (UnitKnobPanelTest, MixLaysOutCaptionSliderAndCornerSlots)
{
    MixSlider mix;
    // At 60 x 150 the caption takes the top 19 rows and the slider runs from y 20 to 114. The two
    // 29-pixel slots sit at the bottom, 2 pixels apart.
    mix.setSize (60, 150);
    EXPECT_EQ (mix.getCaption().getBounds(), Rect (0, 0, 60, 19));
    EXPECT_EQ (mix.getSlider().getBounds(), Rect (0, 20, 60, 94));
    EXPECT_EQ (mix.getSlot (0).getBounds(), Rect (0, 121, 29, 29));
    EXPECT_EQ (mix.getSlot (1).getBounds(), Rect (31, 121, 29, 29));

    // Too narrow for a slot: the slots keep the bounds they had.
    mix.setSize (2, 100);
    // This is the opposite of the knob column, which clears its slots at a tiny size.
    EXPECT_TRUE (mix.getLayout().slots.isEmpty());
    EXPECT_EQ (mix.getSlot (0).getBounds(), Rect (0, 121, 29, 29));
    EXPECT_EQ (mix.getSlot (1).getBounds(), Rect (31, 121, 29, 29));
}

TEST_F (UnitKnobPanelTest, SetsUpTheKnobAndTheMix)
{
    UnitKnobPanel panel;
    auto& knob = panel.getKnob();
    // This is the name the knob has before setKnobName is called.
    EXPECT_EQ (knob.getName(), "Test");
    EXPECT_EQ (knob.getTooltip(), "FX Knob  :  ");
    EXPECT_EQ (knob.getMinimum(), 0.0);
    EXPECT_EQ (knob.getMaximum(), 1.0);
    EXPECT_EQ (knob.findColour (juce::Slider::backgroundColourId), juce::Colour (0xff494948));
    EXPECT_EQ (knob.findColour (juce::Slider::trackColourId), juce::Colour (0xff87ceeb));
    EXPECT_EQ (knob.findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colour (0xff626261));
    EXPECT_EQ (knob.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xffececec));
    EXPECT_TRUE (panel.isOpaque());

    panel.setKnobName ("Rate");
    panel.setAccentColour (juce::Colour (0xffee7800));
    EXPECT_EQ (knob.getName(), "Rate");
    EXPECT_EQ (knob.findColour (juce::Slider::trackColourId), juce::Colour (0xffee7800));
    // The value text follows the name the knob is given: as "Rate", the lowest value reads as a
    // frequency, and once the sync flag is set it reads as a note value.
    EXPECT_EQ (knob.getTextFromValue (0.0), "0.01 Hz");
    panel.setSyncFlag (true);
    EXPECT_TRUE (knob.isTempoSync());
    EXPECT_EQ (knob.getTextFromValue (0.0), "16/1");

    MixSlider mix;
    auto& slider = mix.getSlider();
    EXPECT_EQ (slider.getName(), "Mix/Lev");
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (slider.getTooltip(), "Dry/Wet Mix Control :  controls the mix balance of dry and wet signal,  all the way "
                                    "down = dry only,  all the way up = wet only");
    EXPECT_EQ (slider.findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colour (0xff232323));
    EXPECT_EQ (mix.getCaption().getText(), "Mix");
    EXPECT_EQ (mix.getCaption().findColour (juce::Label::textColourId), juce::Colour (0xffdddddd));

    mix.setAccentColour (juce::Colour (0xff3cb37a));
    EXPECT_EQ (slider.findColour (juce::Slider::trackColourId), juce::Colour (0xff3cb37a));
    EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId), juce::Colour (0xff3cb37a));
}

TEST_F (UnitKnobPanelTest, KnobColumnsAndMixBindTheirUnitsIds)
{
    // Knob index k maps to suffix k + 1, and slot s of knob k maps to moddep or modsrc with the
    // suffix (k + 1)(s + 1). For example, knob 2 of the mid band gives mid_unit1_knob3, and its
    // slot 2 gives mid_unit1_moddep32.
    const struct
    {
        int band, knob;
        const char* knobId;
        const char* slot2Depth;
        const char* slot2Source;
    } cases[] = {
        { 0, 0, "low_unit1_knob1", "low_unit1_moddep12", "low_unit1_modsrc12" },
        { 1, 2, "mid_unit1_knob3", "mid_unit1_moddep32", "mid_unit1_modsrc32" },
        { 2, 3, "high_unit1_knob4", "high_unit1_moddep42", "high_unit1_modsrc42" },
    };

    for (const auto& c : cases)
    {
        UnitKnobPanel panel;
        panel.attachToParameters (tree(), c.band, 0, c.knob);
        // The values go in as knob, slot 1 depth, slot 1 source, slot 2 depth, slot 2 source. Only
        // the knob and slot 2 are checked against their parameters.
        panel.setValues ({ 0.25, 0.5, 0.0, 0.875, 5.0 });
        EXPECT_EQ (param (c.knobId), 0.25f) << c.knobId;
        EXPECT_EQ (param (c.slot2Depth), 0.875f) << c.slot2Depth;
        EXPECT_EQ (param (c.slot2Source), 5.0f) << c.slot2Source;
    }

    MixSlider mix;
    // The mix binds its slots to lane 5: moddep51, modsrc51, moddep52 and modsrc52.
    mix.attachToParameters (tree(), 1, 0);
    mix.setValues ({ 0.125, 0.25, 1.0, 0.75, 5.0 });
    EXPECT_EQ (param ("mid_unit1_slider"), 0.125f);
    EXPECT_EQ (param ("mid_unit1_moddep51"), 0.25f);
    EXPECT_EQ (param ("mid_unit1_modsrc51"), 1.0f);
    EXPECT_EQ (param ("mid_unit1_moddep52"), 0.75f);
    EXPECT_EQ (param ("mid_unit1_modsrc52"), 5.0f);
    // getValues returns the same five values in the same order as setValues took them.
    EXPECT_EQ (mix.getValues(), (KnobValues { 0.125, 0.25, 1.0, 0.75, 5.0 }));

    // Unit 2 has no parameters: the knob keeps its own range and value 0, the mix the plain
    // slider's 0..10 and value 0.
    UnitKnobPanel unboundKnob;
    // Unit index 1 of the low band, which has no parameters to bind.
    unboundKnob.attachToParameters (tree(), 0, 1, 0);
    EXPECT_EQ (unboundKnob.getKnob().getMaximum(), 1.0);
    EXPECT_EQ (unboundKnob.getKnob().getValue(), 0.0);
    MixSlider unboundMix;
    unboundMix.attachToParameters (tree(), 0, 1);
    EXPECT_EQ (unboundMix.getSlider().getMaximum(), 10.0);
    EXPECT_EQ (unboundMix.getSlider().getValue(), 0.0);
}

TEST_F (UnitKnobPanelTest, ValueOperationsTouchOnlyAssignedDepths)
{
    // Unbound: the values stay as the operations set them, depths in single precision.
    UnitKnobPanel panel;
    // Depths come back as float-rounded doubles, so 0.1 reads back as (double) 0.1f. The knob and
    // the sources keep their exact doubles.
    panel.setValues ({ 0.3, 0.1, 1.0, 0.9, 0.0 });
    EXPECT_EQ (panel.getValues(), (KnobValues { 0.3, (double) 0.1f, 1.0, (double) 0.9f, 0.0 }));

    // Part 0 is the knob, and parts 1 and 2 are the depths of slots 1 and 2. A depth changes only
    // when its slot's source is non-zero, so slot 1 (source 1.0) takes 0.7 and slot 2 (source 0.0)
    // keeps 0.9f.
    panel.setKnobOrAssignedDepth (1, 0.7); // slot 1 has a source
    panel.setKnobOrAssignedDepth (2, 0.2); // slot 2 has none
    panel.setKnobOrAssignedDepth (3, 0.4); // no such part
    panel.setKnobOrAssignedDepth (0, 0.6);
    EXPECT_EQ (panel.getValues(), (KnobValues { 0.6, 0.7, 1.0, (double) 0.9f, 0.0 }));

    // initValues sets the knob to the given value, both depths to 0.5 and both sources to 0.
    panel.initValues (0.45);
    EXPECT_EQ (panel.getValues(), (KnobValues { 0.45, 0.5, 0.0, 0.5, 0.0 }));

    MixSlider mix;
    mix.setValues ({ 0.8, 0.1, 0.0, 0.9, 5.0 });
    // The mix follows the same rule: slot 1 has source 0 and keeps 0.1f, while slot 2 has source 5
    // and takes 0.6.
    mix.setSliderOrAssignedDepth (1, 0.3);
    mix.setSliderOrAssignedDepth (2, 0.6);
    EXPECT_EQ (mix.getValues(), (KnobValues { 0.8, (double) 0.1f, 0.0, 0.6, 5.0 }));
    mix.initValues (1.0);
    EXPECT_EQ (mix.getValues(), (KnobValues { 1.0, 0.5, 0.0, 0.5, 0.0 }));
}

TEST_F (UnitKnobPanelTest, ValuePopupNeedsAParent)
{
    if (! testing_support::hasDisplay())
        GTEST_SKIP() << "a value popup places itself on a display";

    UnitKnobPanel panel;
    panel.setSize (53, 115);
    panel.setKnobName ("Time");

    // Asked for while the panel has no parent, the popup does not turn on.
    panel.setValuePopup (true);
    EXPECT_FALSE (testing_support::showsValuePopupOnPress (panel.getKnob())) << "no parent: nothing changes";

    juce::Component unit;
    unit.setSize (275, 176);
    unit.addAndMakeVisible (panel);
    // The same call, made again once the panel has a parent, turns the popup on.
    panel.setValuePopup (true);
    EXPECT_TRUE (testing_support::showsValuePopupOnPress (panel.getKnob()));

    panel.setValuePopup (false);
    EXPECT_FALSE (testing_support::showsValuePopupOnPress (panel.getKnob()));
}
