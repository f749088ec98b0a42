/*
 * Checks the master strip's layout, its controls and looks, which parameters its controls write,
 * how its lock keeps values across a preset load, and what it paints. Every panel built here takes
 * the fixture's two meters by reference, and the meters outlive those panels because the panels
 * are locals of the test bodies. Tests that need live parameters build a full editor through the
 * processor and reach the strip the main panel owns, while loose strips show what happens without
 * that attachment. Lock checks read the processor's lock string, in which the master is the fourth
 * flag.
 */
#include "GuiTestSupport.h"
#include "PanelTestSupport.h"
#include "ProcessorFixture.h"

#include "gui/panels/strips/MasterPanel.h"

using namespace mbfx::gui;
using testing_support::getParam;

namespace
{
    class MasterPanelTest : public testing_support::GuiTest
    {
    protected:
        // Reaches the strip inside the editor's main panel, the only strip these tests find
        // writing the processor's parameters.
        MasterControlsPanel& editorStrip (PluginEditor& editor)
        {
            return editor.getMainPanel()->getMasterPanel().getControls();
        }

        // Google Test builds a fresh fixture for each test, so every test starts from the
        // processor's initial parameter values and lock flags.
        mbfx::shell::PluginProcessor processor;
        LevelMeter meters[2];
    };

    using Rect = juce::Rectangle<int>;

    // Index i here is the parameter ID of getKnob (i), so binding and lock checks can pair the two
    // by position.
    const char* const masterInPanOut[] = { "master_bandctrl_in", "master_bandctrl_pan", "master_bandctrl_out" };
}

// 289 x 93 is the master panel at the editor's base size; its strip is 278 x 76.
TEST_F (MasterPanelTest, PanelAndStripFollowTheirLayoutRules)
{
    // The last argument is the initial lock state, which the contents test reads back from the
    // lock button.
    MasterPanel master (meters[0], meters[1], false);
    master.setSize (289, 93);
    // Insets of 5 left and 6 top; the right margin is 289 - 5 - 278 = 6 and the bottom margin is
    // 93 - 6 - 76 = 11.
    EXPECT_EQ (master.getLayout().control, Rect (5, 6, 278, 76));

    auto& strip = master.getControls();
    // The panel places the strip exactly at its layout's control rectangle.
    EXPECT_EQ (strip.getBounds(), Rect (5, 6, 278, 76));

    // Knob origins step by 74 (12, 86, 160), and each knob starts at y 23, below the 17-pixel
    // title row.
    const Rect knobs[] = { { 12, 23, 62, 52 }, { 86, 23, 62, 52 }, { 160, 23, 62, 52 } };
    for (int i = 0; i < MasterControlsPanel::numKnobs; ++i)
        EXPECT_EQ (strip.getKnob (i).getBounds(), knobs[i]) << "knob " << i;
    EXPECT_EQ (strip.getTitleLabel().getBounds(), Rect (1, 0, 59, 17));
    EXPECT_EQ (strip.getLockButton().getBounds(), Rect (61, 1, 15, 15));
    EXPECT_EQ (strip.getButton (MasterControlsPanel::limiterButton).getBounds(), Rect (126, 0, 49, 17));
    EXPECT_EQ (strip.getButton (MasterControlsPanel::bypassButton).getBounds(), Rect (183, 0, 49, 17));
    // The meter unit runs from x 236 to 277, one pixel inside the strip's width of 278.
    EXPECT_EQ (strip.getMeterUnit().getBounds(), Rect (236, 10, 41, 65));

    // The equaliser is a child that is never given a size.
    EXPECT_EQ (master.getEqualiser().getParentComponent(), &master);
    EXPECT_EQ (master.getEqualiser().getBounds(), Rect());

    // A strip too small for its margins lays out without negative sizes.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (3, 2), juce::Point<int> (40, 9) })
    {
        // Sizes of 0 x 0, 3 x 2 and 40 x 9 are all smaller than the margins, so any margin
        // subtracted without clamping would show up as a negative width or height.
        strip.setSize (size.x, size.y);
        for (const auto& r : strip.getLayout().knobs)
            EXPECT_GE (juce::jmin (r.getWidth(), r.getHeight()), 0);
        for (const auto& r : strip.getLayout().buttons)
            EXPECT_GE (juce::jmin (r.getWidth(), r.getHeight()), 0);
    }
}

TEST_F (MasterPanelTest, StripShowsInputPanOutputLimiterAndBypassOnly)
{
    // Each locked value has to come back as the lock button's toggle state.
    for (const bool locked : { false, true })
    {
        MasterControlsPanel strip (meters[0], meters[1], locked);
        EXPECT_EQ (strip.getLockButton().getToggleState(), locked);
    }

    MasterControlsPanel strip (meters[0], meters[1], false);
    EXPECT_EQ (strip.getTitleLabel().getText(), "Master");
    EXPECT_NE (dynamic_cast<SectionLabelLook*> (&strip.getTitleLabel().getLookAndFeel()), nullptr);
    bool clicks = true, childClicks = true;
    // Both flags start true, so reading false proves the label lets clicks pass through.
    strip.getTitleLabel().getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);

    struct KnobCase
    {
        const char* name;
        const char* tooltip;
    };
    const KnobCase knobCases[] = {
        { "Input", "Input Volume :  sets the input volume of this band process" },
        { "Pan", "Pan  :  controls the pan position of this band" },
        { "Output", "Output Volume :  sets the output volume of this band process" },
    };
    for (int i = 0; i < MasterControlsPanel::numKnobs; ++i)
    {
        auto& knob = strip.getKnob (i);
        EXPECT_EQ (knob.getName(), knobCases[i].name);
        EXPECT_EQ (knob.getTooltip(), knobCases[i].tooltip);
        // The cast only succeeds if the knob really is the centre-snapping slider type.
        EXPECT_NE (dynamic_cast<PanelBase::CentreSnapSlider*> (&knob), nullptr);
        EXPECT_NE (dynamic_cast<BandKnobLook*> (&knob.getLookAndFeel()), nullptr);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        // With stopAtEnd set, a rotary drag stops at the ends instead of wrapping around.
        EXPECT_TRUE (knob.getRotaryParameters().stopAtEnd);
        // As on the band strips: scheme colour 2 (0xff494948) lightened by 0.86956525 and darkened by 0.8333333.
        EXPECT_EQ (knob.findColour (juce::Slider::rotarySliderOutlineColourId).getARGB(), 0xff60605fu);
        // This is the same value the paint test expects for the knob area, so the knob's
        // background matches the area it sits in.
        EXPECT_EQ (knob.findColour (juce::Slider::backgroundColourId).getARGB(), 0xff3c3c3cu);
    }

    // The two tooltips end after the colon and two blanks.
    struct ButtonCase
    {
        const char* text;
        const char* tooltip;
    };
    // Index 0 is the limiter and index 1 is bypass, the order the binding test relies on.
    const ButtonCase buttonCases[] = { { "LIM", "Limiter On/Off  :  " }, { "BYP", "Bypass On/Off  :  " } };
    for (int i = 0; i < MasterControlsPanel::numButtons; ++i)
    {
        auto& button = strip.getButton (i);
        EXPECT_EQ (button.getButtonText(), buttonCases[i].text);
        EXPECT_EQ (button.getTooltip(), buttonCases[i].tooltip);
        // Clicking flips the state, so each button works as an on/off switch.
        EXPECT_TRUE (button.getClickingTogglesState());
        EXPECT_NE (dynamic_cast<BandButtonLook*> (&button.getLookAndFeel()), nullptr);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xffeeeeeeu);
    }

    auto& lock = strip.getLockButton();
    EXPECT_TRUE (lock.getClickingTogglesState());
    EXPECT_NE (dynamic_cast<LockButtonLook*> (&lock.getLookAndFeel()), nullptr);
    // The tooltip is compared character for character, so any change to its wording has to be made
    // here too.
    EXPECT_EQ (lock.getTooltip(), "Master Control Lock Button  :  if lock is active, input, width, pan and output "
                                  "parameters will be fixed when new preset ia loaded");

    // Nothing else: no mute, solo or width control.
    EXPECT_EQ (strip.getNumChildComponents(), MasterControlsPanel::numKnobs + MasterControlsPanel::numButtons + 3);
}

// Through the editor's own master strip: the main panel attaches it.
TEST_F (MasterPanelTest, StripControlsWriteTheMasterParameters)
{
    // createEditor returns the base editor type; the cast fails the assertion if that editor is
    // not a PluginEditor, and the unique_ptr deletes the editor before the fixture's processor
    // goes.
    std::unique_ptr<PluginEditor> editor (dynamic_cast<PluginEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    auto& strip = editorStrip (*editor);

    std::vector<testing_support::KnobBinding> knobs;
    for (int i = 0; i < MasterControlsPanel::numKnobs; ++i)
        knobs.push_back ({ strip.getKnob (i), masterInPanOut[i] });
    // Limiter first and then bypass, matching the button indices.
    const char* const buttonIds[] = { "master_bandctrl_lim", "master_bandctrl_byp" };
    std::vector<testing_support::ButtonBinding> buttons;
    for (int i = 0; i < MasterControlsPanel::numButtons; ++i)
        buttons.push_back ({ strip.getButton (i), buttonIds[i] });

    // All pairs are checked in one call, so a control wired to the wrong ID fails against its
    // partner's parameter.
    testing_support::expectBindings (processor, knobs, buttons);

    // The master mute has no control.
    EXPECT_EQ (getParam (processor, "master_bandctrl_mute"), 0.0f);

    // A strip the main panel has not attached writes nothing.
    MasterControlsPanel loose (meters[0], meters[1], false);
    // Synchronous notification makes any listener run before the checks below.
    loose.getKnob (0).setValue (0.1, juce::sendNotificationSync);
    loose.getButton (0).setToggleState (true, juce::sendNotificationSync);
    // 0.9 is the value the parameter keeps when nothing reaches it, so the loose knob's 0.1 never
    // arrived.
    EXPECT_FLOAT_EQ (getParam (processor, "master_bandctrl_in"), 0.9f);
    EXPECT_EQ (getParam (processor, "master_bandctrl_lim"), 0.0f);
}

TEST_F (MasterPanelTest, LockIsFlagThreeAndKeepsInputPanAndOutputOnTheNextLoad)
{
    // The host's first state restore also restores the locks; later loads never do.
    auto initial = processor.createStateXml();
    // This spends the host's first restore, so the preset load below is one that honours the locks
    // rather than restoring them.
    processor.loadStateFromXml (initial.get());

    std::unique_ptr<PluginEditor> editor (dynamic_cast<PluginEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    auto& strip = editorStrip (*editor);

    strip.getLockButton().setToggleState (true, juce::sendNotificationSync);
    // The flags are joined with underscores, and the master is the fourth, so locking it gives
    // "0_0_0_1".
    EXPECT_EQ (processor.getLockStates(), "0_0_0_1");

    // 0.3 differs from the preset's 0.75, so a kept value and a loaded value can be told apart.
    for (int i = 0; i < MasterControlsPanel::numKnobs; ++i)
        strip.getKnob (i).setValue (0.3, juce::sendNotificationSync);

    // A preset with other values for every master control and every band strip.
    auto preset = processor.createStateXml();
    for (auto* id : masterInPanOut)
        preset->setAttribute (id, 0.75);
    preset->setAttribute ("master_bandctrl_lim", 1.0);
    preset->setAttribute ("master_bandctrl_byp", 1.0);
    preset->setAttribute ("low_bandctrl_in", 0.75);

    processor.loadStateFromXml (preset.get());
    for (int i = 0; i < MasterControlsPanel::numKnobs; ++i)
    {
        EXPECT_FLOAT_EQ (getParam (processor, masterInPanOut[i]), 0.3f) << masterInPanOut[i];
        // The knob on screen also stays at 0.3, not only the parameter.
        EXPECT_FLOAT_EQ ((float) strip.getKnob (i).getValue(), 0.3f) << masterInPanOut[i];
    }
    // The lock keeps only the three knobs' parameters.
    EXPECT_EQ (getParam (processor, "master_bandctrl_lim"), 1.0f);
    EXPECT_EQ (getParam (processor, "master_bandctrl_byp"), 1.0f);
    EXPECT_FLOAT_EQ (getParam (processor, "low_bandctrl_in"), 0.75f);
    // Loading a preset does not clear the lock flags.
    EXPECT_EQ (processor.getLockStates(), "0_0_0_1");

    // Unlocked, the next load takes the preset's values.
    strip.getLockButton().setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (processor.getLockStates(), "0_0_0_0");
    // The same preset, loaded again, now overrides the earlier 0.3 values.
    processor.loadStateFromXml (preset.get());
    for (auto* id : masterInPanOut)
        EXPECT_FLOAT_EQ (getParam (processor, id), 0.75f) << id;
}

TEST_F (MasterPanelTest, LockClickOutsideAnEditorWritesNothing)
{
    testing_support::RecordingEditor editor (processor);
    MasterControlsPanel strip (meters[0], meters[1], false);
    // The strip is not under any editor, so the click reaches neither the services nor the
    // processor.
    strip.getLockButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (processor.getLockStates(), "0_0_0_0");

    // Under an editor, the click goes through the editor's services to the processor.
    editor.addAndMakeVisible (strip);
    // The toggle is already on from the click above, so setting it off is a real change and
    // records exactly one call.
    strip.getLockButton().setToggleState (false, juce::sendNotificationSync);
    ASSERT_EQ (editor.services.locks.size(), 1u);
    // Strip 3 is the master, the same position as the fourth flag in the lock string.
    EXPECT_EQ (editor.services.locks[0].strip, 3);
    EXPECT_FALSE (editor.services.locks[0].locked);
    strip.getLockButton().setToggleState (true, juce::sendNotificationSync);
    // The recording editor still passes the call on to the processor, so the flag does reach it.
    EXPECT_EQ (processor.getLockStates(), "0_0_0_1");
}

TEST_F (MasterPanelTest, PaintsItsBackgroundTheStripAndTheMeterLines)
{
    MasterPanel master (meters[0], meters[1], false);
    master.setSize (289, 93);
    // The snapshot includes the children, so the strip is painted over the panel.
    const auto image = master.createComponentSnapshot (master.getLocalBounds(), true, 1.0f);

    // Scheme colour 0 around the rounded background in scheme colour 1 (the frame below the
    // strip is not drawn); the strip in scheme colour 1 with its knob area in scheme colour 2
    // darkened by 0.8333333.
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff262624u);
    // The strip ends at y 6 + 76 = 82, so y 87 lies in the bottom margin, where the panel's
    // background shows.
    EXPECT_EQ (image.getPixelAt (144, 87).getARGB(), 0xff4b4b48u) << "below the strip";
    // Offsets inside the strip are added to its origin at (5, 6).
    EXPECT_EQ (image.getPixelAt (5 + 235, 6 + 5).getARGB(), 0xff4b4b48u) << "title row of the strip, beside BYP";
    EXPECT_EQ (image.getPixelAt (5 + 5, 6 + 40).getARGB(), 0xff3c3c3cu) << "knob area, left of the Input knob";

    // The meters' separators and outline in scheme colour 2 darkened by 0.58823526.
    const auto meterImage = meters[0].createComponentSnapshot (meters[0].getLocalBounds(), false, 1.0f);
    // Meter 0 is painted on its own; column 0 at half its height lies on its outline.
    EXPECT_EQ (meterImage.getPixelAt (0, meters[0].getHeight() / 2).getARGB(), 0xff2a2a2au);
}
