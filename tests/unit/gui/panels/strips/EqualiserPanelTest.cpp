/*
 * Tests the EqualiserPanel. Inside the master panel it is visible but has empty bounds, so no
 * point of the master panel hit-tests into it, and it survives an editor resize that way. Its six
 * knobs are enabled only while the power toggle is on. It changes no processor parameter or state.
 * When sized directly it lays out three label-and-knob-pair columns and a power button. Embedded
 * cases open an editor over the fixture's processor; the other cases build a standalone panel.
 */
#include "EditorTestSupport.h"

#include "gui/panels/strips/MasterPanel.h"

using namespace mbfx::gui;

namespace
{
    // Adds nothing to EditorTest, whose openEditor, processor and editor the embedded tests use.
    class EqualiserPanelTest : public testing_support::EditorTest
    {
    };

    // Counts every parameter change the processor reports, from any control.
    struct ParameterChangeCounter : juce::AudioProcessorListener
    {
        // Counts parameter value reports only. audioProcessorChanged is overridden empty, so other
        // change notices are not counted.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        int changes = 0;
    };

    using Rect = juce::Rectangle<int>;
}

TEST_F (EqualiserPanelTest, InsideTheMasterPanelItHasZeroSizeAndCannotBeReached)
{
    openEditor();
    auto& master = editor->getMainPanel()->getMasterPanel();
    auto& equaliser = master.getEqualiser();

    ASSERT_EQ (equaliser.getParentComponent(), &master);
    EXPECT_TRUE (equaliser.isVisible());
    // An empty rectangle at the origin, not just one off screen.
    EXPECT_EQ (equaliser.getBounds(), Rect());
    for (int i = 0; i < EqualiserPanel::numKnobs; ++i)
        EXPECT_TRUE (equaliser.getKnob (i).getBounds().isEmpty()) << "knob " << i;

    // No point of the master panel finds the equaliser or anything in it.
    for (int y = 0; y < master.getHeight(); y += 3)
        for (int x = 0; x < master.getWidth(); x += 3)
        {
            // getComponentAt returns the deepest component under the point. Both the panel and any
            // of its descendants count as a hit. The scan samples every third pixel in each
            // direction.
            const auto* hit = master.getComponentAt (x, y);
            ASSERT_FALSE (hit != nullptr && (hit == &equaliser || equaliser.isParentOf (hit))) << x << ", " << y;
        }

    // Still none after the editor is resized.
    editor->setSize (2300, 740);
    EXPECT_EQ (equaliser.getBounds(), Rect());
}

TEST_F (EqualiserPanelTest, KnobsStartDisabledAndFollowThePowerSwitch)
{
    EqualiserPanel equaliser;
    auto& power = equaliser.getPowerButton();
    EXPECT_FALSE (power.getToggleState());

    for (const bool on : { false, true, false, true })
    {
        // Toggling only on a real change makes each pass fire a notification. The off, on, off, on
        // sequence checks both directions twice.
        if (power.getToggleState() != on)
            power.setToggleState (on, juce::sendNotificationSync);
        for (int i = 0; i < EqualiserPanel::numKnobs; ++i)
            EXPECT_EQ (equaliser.getKnob (i).isEnabled(), on) << "knob " << i << (on ? " on" : " off");
    }
}

TEST_F (EqualiserPanelTest, SetsUpItsKnobsLabelsAndPowerSwitch)
{
    EqualiserPanel equaliser;

    // Each band has a Freq and a Gain knob with the same names, so only the tooltips below tell
    // the three bands apart.
    const char* const names[] = { "Freq", "Gain", "Freq", "Gain", "Freq", "Gain" };
    const char* const tooltips[] = {
        "Low Freq :  adjusts cutoff frequency for low band",
        "Low Gain :  sets the gain for low band",
        "Mid Freq :  adjusts cutoff frequency for mid band",
        "Mid Gain :  sets the gain for mid band",
        "High Freq :  adjusts cutoff frequency for high band",
        "High Gain :  sets the gain for high band",
    };
    for (int i = 0; i < EqualiserPanel::numKnobs; ++i)
    {
        auto& knob = equaliser.getKnob (i);
        EXPECT_EQ (knob.getName(), names[i]);
        EXPECT_EQ (knob.getTooltip(), tooltips[i]);
        EXPECT_NE (dynamic_cast<EqKnobLook*> (&knob.getLookAndFeel()), nullptr);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (knob.getRotaryParameters().stopAtEnd);
        // The framework slider's own range and value.
        EXPECT_EQ (knob.getMinimum(), 0.0);
        EXPECT_EQ (knob.getMaximum(), 10.0);
        EXPECT_EQ (knob.getValue(), 0.0);
        // Scheme colour 2 (0xff494948) lightened by 0.9433963 and darkened by 0.7692308.
        EXPECT_EQ (knob.findColour (juce::Slider::rotarySliderOutlineColourId).getARGB(), 0xff535352u);
        EXPECT_EQ (knob.findColour (juce::Slider::backgroundColourId).getARGB(), 0xff383837u);
        EXPECT_EQ (knob.findColour (juce::Slider::trackColourId).getARGB(), 0xffddddddu);
    }

    const char* const texts[] = { "low", "mid", "high" };
    for (int i = 0; i < EqualiserPanel::numLabels; ++i)
    {
        auto& label = equaliser.getLabel (i);
        EXPECT_EQ (label.getText(), texts[i]);
        EXPECT_NE (dynamic_cast<EqLabelLook*> (&label.getLookAndFeel()), nullptr);
        EXPECT_FALSE (label.isEditable());
        EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), 0xff757575u);
        // Labels share the knobs' background colour, 0xff383837.
        EXPECT_EQ (label.findColour (juce::Label::backgroundColourId).getARGB(), 0xff383837u);
    }

    auto& power = equaliser.getPowerButton();
    EXPECT_EQ (power.getButtonText(), "Power");
    EXPECT_EQ (power.getTooltip(), "EQ On/Off  :");
    EXPECT_TRUE (power.getClickingTogglesState());
    EXPECT_NE (dynamic_cast<PowerButtonLook*> (&power.getLookAndFeel()), nullptr);
    // Scheme colour 0 (0xff262624) lightened by 0.990099 and by 0.7692308; scheme colour 5.
    EXPECT_EQ (power.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff282826u);
    EXPECT_EQ (power.findColour (juce::TextButton::textColourOffId).getARGB(), 0xff585856u);
    EXPECT_EQ (power.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff373736u);
}

// The panel has no parameters: turning its knobs and its switch changes nothing the processor
// keeps or reports.
TEST_F (EqualiserPanelTest, IsBoundToNothing)
{
    openEditor();
    auto& equaliser = editor->getMainPanel()->getMasterPanel().getEqualiser();
    // The state is captured before any control moves, so the comparison at the end covers
    // everything changed below.
    const auto before = processor->createStateXml();

    ParameterChangeCounter counter;
    // The counter is removed before it goes out of scope, so the processor keeps no pointer to a
    // destroyed listener.
    processor->addListener (&counter);
    equaliser.getPowerButton().setToggleState (true, juce::sendNotificationSync);
    for (int i = 0; i < EqualiserPanel::numKnobs; ++i)
        equaliser.getKnob (i).setValue (1.0 + i, juce::sendNotificationSync);
    equaliser.getPowerButton().setToggleState (false, juce::sendNotificationSync);
    processor->removeListener (&counter);

    EXPECT_EQ (counter.changes, 0);
    // Passing false to isEquivalentTo ignores attribute order, so only a changed value or element
    // would fail.
    EXPECT_TRUE (processor->createStateXml()->isEquivalentTo (before.get(), false));
}

// Sized directly (inside the master panel it never is): 289 x 120.
TEST_F (EqualiserPanelTest, LayoutRulesOnAPanelSizedDirectly)
{
    EqualiserPanel equaliser;
    equaliser.setSize (289, 120);
    const auto& l = equaliser.getLayout();

    // The knobs come in pairs 41 px apart (18 and 59), and the pairs step 88 px (18, 106, 194).
    // Each knob is 38 x 71, starting at y 38 below the labels.
    const Rect knobs[] = { { 18, 38, 38, 71 }, { 59, 38, 38, 71 }, { 106, 38, 38, 71 }, { 147, 38, 38, 71 }, { 194, 38, 38, 71 }, { 235, 38, 38, 71 } };
    for (int i = 0; i < EqualiserPanel::numKnobs; ++i)
    {
        EXPECT_EQ (l.knobs[i], knobs[i]) << "knob " << i;
        EXPECT_EQ (equaliser.getKnob (i).getBounds(), knobs[i]) << "knob " << i;
    }

    // Each label is centred over its knob pair. Label 0 spans 33 to 82 with centre 57.5; pair 0
    // spans 18 to 97 with the same centre. The labels step 88 px like the pairs.
    const Rect labels[] = { { 33, 6, 49, 31 }, { 121, 6, 49, 31 }, { 209, 6, 49, 31 } };
    for (int i = 0; i < EqualiserPanel::numLabels; ++i)
        EXPECT_EQ (equaliser.getLabel (i).getBounds(), labels[i]) << "label " << i;
    // The power button ends at x 6 + 27 = 33, exactly where label 0 starts.
    EXPECT_EQ (equaliser.getPowerButton().getBounds(), Rect (6, 6, 27, 27));

    // The inner area starts at y = 1, above the background's top (2.1675).
    EXPECT_NEAR (l.background.getY(), 2.1675f, 1e-4f);
    EXPECT_EQ (l.inner.getY(), 1.0f);
    EXPECT_NEAR (l.inner.getBottom(), l.background.getBottom() - 1.3f, 1e-4f);

    // Scheme colour 4 around the inner area in scheme colour 2 darkened by 0.7692308, between
    // the labels and between the knob pairs.
    const auto image = equaliser.createComponentSnapshot (equaliser.getLocalBounds(), true, 1.0f);
    // x 0 lies outside the inner area. At (144, 118), y 118 lies below the knobs, which end at 38
    // + 71 = 109.
    EXPECT_EQ (image.getPixelAt (0, 60).getARGB(), 0xff1a1a19u);
    EXPECT_EQ (image.getPixelAt (144, 118).getARGB(), 0xff1a1a19u);
    // x 100 at y 20 falls between label 0, which ends at 82, and label 1, which starts at 121.
    EXPECT_EQ (image.getPixelAt (100, 20).getARGB(), 0xff383837u);
    // x 101 at y 70 falls between knob 1, which ends at 97, and knob 2, which starts at 106.
    EXPECT_EQ (image.getPixelAt (101, 70).getARGB(), 0xff383837u);

    // Sizes too small for the margins give no negative rectangle.
    for (auto size : { juce::Point<int> (1, 1), juce::Point<int> (7, 4), juce::Point<int> (30, 12) })
    {
        // The sizes start at 1 x 1 and stay below the margins, so the layout must clamp its
        // rectangles instead of going negative.
        equaliser.setSize (size.x, size.y);
        for (const auto& r : equaliser.getLayout().knobs)
            EXPECT_GE (juce::jmin (r.getWidth(), r.getHeight()), 0) << size.toString();
        for (const auto& r : equaliser.getLayout().labels)
            EXPECT_GE (juce::jmin (r.getWidth(), r.getHeight()), 0) << size.toString();
    }
}
