/*
 * Tests the LFO panel, both standing alone and as the editor's first LFO panel, which is bound to
 * LFO 1. The standalone tests check layout, control setup and paint colours. The bound tests check
 * the parameter IDs, writes and reads, the waveform chooser's radio behaviour and how Sync changes
 * the Rate text. The fixture builds a prepared processor. Tests that need bindings call openEditor
 * first and then reach LFO panel 0 through the main panel and the modulation section with
 * boundPanel.
 */
#include "GuiTestSupport.h"
#include "MouseEvents.h"
#include "PanelTestSupport.h"
#include "ProcessorFixture.h"

#include "gui/panels/editor/MainPanel.h"
#include "gui/panels/editor/PluginEditor.h"

using namespace mbfx::gui;
using testing_support::getParam;

namespace
{
    // LFO panels on their own and the editor's own first LFO panel, bound to LFO 1.
    class LfoPanelTest : public testing_support::GuiTest
    {
    protected:
        void openEditor()
        {
            // createEditor returns a plain editor pointer, so dynamic_cast gives null if it is not
            // a PluginEditor, and the assertion then fails the test.
            editor.reset (dynamic_cast<PluginEditor*> (processor->createEditor()));
            ASSERT_NE (editor, nullptr);
        }

        // Dereferences editor, so openEditor must have run first. Index 0 is the only LFO panel
        // bound to parameters; the others are free controls.
        LfoPanel& boundPanel() { return editor->getMainPanel()->getModulationPanel().getLfoPanel (0); }

        // Declared before processor and editor, so it is constructed before them and destroyed
        // after them.
        testing_support::ScopedPrivateHome home;
        std::unique_ptr<mbfx::shell::PluginProcessor> processor = testing_support::makePrepared();
        // Declared after processor, so the editor is destroyed before the processor it was created
        // from.
        std::unique_ptr<PluginEditor> editor;
    };

    using Rect = juce::Rectangle<int>;

    const juce::Colour kLfoGroup { 0xff00a3a7 }; // scheme colour 15
    const juce::Colour kScheme2 { 0xff494948 };
    // Worked for red 0x49 (73): 255 - 182 / 1.15 = 96.7, cut to 96 (0x60). Blue 0x48 gives 95.9,
    // cut to 95 (0x5f).
    const juce::Colour kScheme2Lighter { 0xff60605f }; // 255 - (255 - c) / 1.15, truncated
    // Red 75 / 1.05 = 71.4 gives 71 (0x47); blue 72 / 1.05 = 68.6 gives 68 (0x44).
    const juce::Colour kOffBody { 0xff474744 };        // scheme colour 1 (0xff4b4b48) / 1.05, truncated

    // Ordered as the chooser's button indices, which are also the values written to the waveform
    // parameter; used only in failure messages.
    const char* const kWaveformNames[] = { "Sin", "Tri", "ExpLog", "Up", "UpC1", "UpDown", "RectUp", "Rnd" };
}

// At the size the section gives its tabs in the editor (281 x 148): waveform area from x 9 (0.035 W),
// y 8 to 139 (0.06 H, 0.94 H), 61 wide; knob area from x 76, y 2 to 145, 49 wide; knobs 60 high,
// 66 apart, columns 53 apart; buttons 35 x 25, 31 apart from x 185; the Width column from x 229
// to 270 with its caption and the smoothing control cut from it.
TEST_F (LfoPanelTest, LaysOutItsControlsByItsFractions)
{
    LfoPanel panel;
    panel.setSize (281, 148);
    const auto& l = panel.getLayout();

    // 0.035 x 281 = 9.835 and 0.06 x 148 = 8.88 become 9 and 8, so the fractions are cut down, not
    // rounded.
    EXPECT_EQ (l.waveform, Rect (9, 8, 61, 131));
    EXPECT_EQ (panel.getWaveformChooser().getBounds(), l.waveform);
    EXPECT_EQ (l.knobArea, Rect (76, 2, 49, 143));

    // Column-major order: Rate and Phase fill the first column, Offset and Jitter the second, at x
    // 76 and 129 and y 10 and 76.
    const Rect knobs[] = { { 76, 10, 49, 60 }, { 76, 76, 49, 60 }, { 129, 10, 49, 60 }, { 129, 76, 49, 60 } };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (panel.getKnob (i).getBounds(), knobs[i]) << panel.getKnob (i).getName();

    // Sync, Phi, Exp and Sat from top to bottom: y 14, 45, 76, 107.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (panel.getButton (i).getBounds(), Rect (185, 14 + 31 * i, 35, 25)) << panel.getButton (i).getButtonText();

    // The slider takes what is left between the caption (y 11 to 25) and the smoothing control (y
    // 110 to 141), from y 27 to 107.
    EXPECT_EQ (panel.getKnob (LfoPanel::widthSlider).getBounds(), Rect (229, 27, 41, 80));
    EXPECT_EQ (panel.getWidthCaption().getBounds(), Rect (229, 11, 41, 14));
    EXPECT_EQ (panel.getKnob (LfoPanel::smoothingKnob).getBounds(), Rect (229, 110, 41, 31));

    // The frame: insets 1.405 and 2.1075, then 1.3.
    EXPECT_FLOAT_EQ (l.outer.getX(), 1.405f);
    EXPECT_FLOAT_EQ (l.outer.getY(), 2.1075f);
    // 1.405 + 1.3: the inner area is inset from the outer one, not from the panel edge.
    EXPECT_FLOAT_EQ (l.inner.getX(), 2.705f);

    // The chooser's two columns of four inside its 1-pixel border: cells 29 x 28 from y 10.
    auto& chooser = panel.getWaveformChooser();
    // Index / 4 picks the column and index % 4 the row. For example, 5 ("UpDown") gives x 1 + 29 =
    // 30 and y 10 + 28 = 38.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (chooser.getButton (i).getBounds(), Rect (1 + 29 * (i / 4), 10 + 28 * (i % 4), 29, 28)) << kWaveformNames[i];

    // Too small for its margins: nothing gets a negative size.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (5, 3), juce::Point<int> (40, 12) })
    {
        // Each size is below the margins the layout subtracts. Only non-negative sizes are
        // required, not any particular placement.
        panel.setSize (size.x, size.y);
        for (int i = 0; i < LfoPanel::numKnobs; ++i)
        {
            EXPECT_GE (panel.getKnob (i).getWidth(), 0);
            EXPECT_GE (panel.getKnob (i).getHeight(), 0);
        }
        EXPECT_GE (panel.getLayout().width.getWidth(), 0);
    }
}

TEST_F (LfoPanelTest, SetsUpItsControls)
{
    LfoPanel panel;

    const struct
    {
        const char* name;
        const char* tooltip;
    } knobs[] = {
        { "Rate", "Rate :  sets the lfo speed" },
        { "Phase", "Phase  :  sets the phase(start) position of waveform" },
        { "Offset", "Offset  :  controls the pan position of this band" },
        { "Jitter", "Jitter :  sets the output volume of this band process" },
    };
    // Only the first four controls are rotary knobs; Width and smoothing are checked separately
    // below.
    for (int i = 0; i < 4; ++i)
    {
        auto& knob = panel.getKnob (i);
        EXPECT_EQ (knob.getName(), knobs[i].name);
        EXPECT_EQ (knob.getTooltip(), knobs[i].tooltip);
        EXPECT_NE (dynamic_cast<UnitKnobLook*> (&knob.getLookAndFeel()), nullptr) << knobs[i].name;
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (knob.getRotaryParameters().stopAtEnd);
        // A sweep of 1.6 pi (288 degrees). JUCE measures rotary angles clockwise from twelve
        // o'clock, so the 72-degree gap is centred at the bottom.
        EXPECT_FLOAT_EQ (knob.getRotaryParameters().startAngleRadians, 1.2f * juce::MathConstants<float>::pi);
        EXPECT_FLOAT_EQ (knob.getRotaryParameters().endAngleRadians, 2.8f * juce::MathConstants<float>::pi);
        EXPECT_EQ (knob.findColour (juce::Slider::rotarySliderOutlineColourId), kScheme2Lighter);
        EXPECT_EQ (knob.findColour (juce::Slider::backgroundColourId), kScheme2);
        EXPECT_EQ (knob.findColour (juce::Slider::trackColourId), kLfoGroup);
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xffdddddd));
    }

    // Only the Rate knob shows a value bubble.
    for (int i = 0; i < 4; ++i)
    {
        auto& knob = panel.getKnob (i);
        knob.setBounds (0, 0, 40, 40);
        // Rate is the only knob whose press opens a value popup.
        EXPECT_EQ (testing_support::showsValuePopupOnPress (knob), i == LfoPanel::rateKnob) << knob.getName();
    }

    const struct
    {
        const char* text;
        const char* tooltip;
    } buttons[] = {
        { "Sync", "Rate Sync :  trun on this, lfo will be synced to host bpm" },
        { "Phi", "Invert  :  inverts output signal" },
        { "Exp", "Square Root  :  turn on this, lfo output will be applied square root" },
        { "Sat", "Saturate :  turn on this, lfo output will be saturated" },
    };
    for (int i = 0; i < 4; ++i)
    {
        auto& button = panel.getButton (i);
        EXPECT_EQ (button.getButtonText(), buttons[i].text);
        EXPECT_EQ (button.getTooltip(), buttons[i].tooltip);
        // Each option button latches on click rather than acting momentarily, which the
        // click-twice round trip in the bound test relies on.
        EXPECT_TRUE (button.getClickingTogglesState());
        EXPECT_NE (dynamic_cast<LfoOptionButtonLook*> (&button.getLookAndFeel()), nullptr);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), kLfoGroup);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), kOffBody);
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffa5a5a5));
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), juce::Colour (0xff202020));
    }

    // getKnob also covers the linear Width slider and the smoothing control, at indices past the
    // four rotary knobs.
    auto& width = panel.getKnob (LfoPanel::widthSlider);
    EXPECT_EQ (width.getName(), "Width");
    EXPECT_EQ (width.getTooltip(), "Width :  ");
    EXPECT_EQ (width.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_NE (dynamic_cast<MixSliderLook*> (&width.getLookAndFeel()), nullptr);
    EXPECT_EQ (width.findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colour (0xff232323));
    EXPECT_EQ (width.findColour (juce::Slider::trackColourId), kLfoGroup);
    EXPECT_EQ (width.findColour (juce::Slider::thumbColourId), kLfoGroup);

    auto& caption = panel.getWidthCaption();
    EXPECT_EQ (caption.getText(), "Width");
    EXPECT_NE (dynamic_cast<SliderLabelLook*> (&caption.getLookAndFeel()), nullptr);
    EXPECT_EQ (caption.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (caption.findColour (juce::Label::backgroundColourId), kScheme2);

    auto& smoothing = panel.getKnob (LfoPanel::smoothingKnob);
    EXPECT_EQ (smoothing.getName(), "smooth");
    EXPECT_EQ (smoothing.getTooltip(), "Smooth :  sets the smoothess of lfo outputs");
    EXPECT_NE (dynamic_cast<SmoothingSliderLook*> (&smoothing.getLookAndFeel()), nullptr);
    EXPECT_EQ (smoothing.findColour (juce::Slider::trackColourId), kLfoGroup);

    auto& chooser = panel.getWaveformChooser();
    EXPECT_EQ (chooser.getValueSlider().getName(), "Waveform");
    // The slider that holds the chooser's value is never added as a child; only the eight buttons
    // are visible.
    EXPECT_EQ (chooser.getValueSlider().getParentComponent(), nullptr) << "the value slider is never shown";
    // Matches the column-major layout: buttons 0 to 3 form the left column and join on the right,
    // 4 to 7 join on the left. The top and bottom cells join only towards their neighbours.
    const int edges[] = {
        juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom,
        juce::Button::ConnectedOnRight | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom,
        juce::Button::ConnectedOnRight | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom,
        juce::Button::ConnectedOnRight | juce::Button::ConnectedOnTop,
        juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnBottom,
        juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom,
        juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom,
        juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnTop,
    };
    for (int i = 0; i < 8; ++i)
    {
        auto& button = chooser.getButton (i);
        EXPECT_EQ (button.getButtonText(), kWaveformNames[i]);
        // All eight share one radio group, so turning one on turns the others off.
        EXPECT_EQ (button.getRadioGroupId(), 1000);
        EXPECT_TRUE (button.getClickingTogglesState());
        EXPECT_EQ (button.getTooltip(), "Waveform  :   selects the lfo waveform");
        EXPECT_EQ (button.getConnectedEdgeFlags(), edges[i]) << kWaveformNames[i];
        EXPECT_NE (dynamic_cast<WaveformButtonLook*> (&button.getLookAndFeel()), nullptr);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), kLfoGroup);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), kOffBody);
        // A fresh chooser starts on button 0, "Sin".
        EXPECT_EQ (button.getToggleState(), i == 0) << kWaveformNames[i];
    }
}

// Through the editor's own first LFO panel: each control, its ID, the value written, and back.
TEST_F (LfoPanelTest, FirstPanelWritesTheParametersOfLfoOne)
{
    openEditor();
    auto& panel = boundPanel();

    // Each of the six sliders must write and read back its own LFO 1 parameter.
    testing_support::expectBindings (*processor, {
                                                     { panel.getKnob (LfoPanel::rateKnob), "lfo_unit1_rate" },
                                                     { panel.getKnob (LfoPanel::phaseKnob), "lfo_unit1_ph" },
                                                     { panel.getKnob (LfoPanel::offsetKnob), "lfo_unit1_offst" },
                                                     { panel.getKnob (LfoPanel::jitterKnob), "lfo_unit1_jit" },
                                                     { panel.getKnob (LfoPanel::widthSlider), "lfo_unit1_wid" },
                                                     { panel.getKnob (LfoPanel::smoothingKnob), "lfo_unit1_smth" },
                                                 },
                                     {});

    const struct
    {
        int button;
        const char* id;
    } buttonCases[] = {
        { LfoPanel::syncButton, "lfo_unit1_sync" },
        { LfoPanel::invertButton, "lfo_unit1_inv" },
        { LfoPanel::squareButton, "lfo_unit1_squ" },
        { LfoPanel::saturateButton, "lfo_unit1_sat" },
    };
    // For each option: click on and expect 1, click off and expect 0, then write 1 from the host
    // and expect the button to follow without a click.
    for (const auto& c : buttonCases)
    {
        auto& button = panel.getButton (c.button);
        ASSERT_TRUE (testing_support::clickThroughMessageLoop (button));
        EXPECT_EQ (getParam (*processor, c.id), 1.0f) << c.id;
        ASSERT_TRUE (testing_support::clickThroughMessageLoop (button));
        EXPECT_EQ (getParam (*processor, c.id), 0.0f) << c.id;

        testing_support::setParam (*processor, c.id, 1.0f);
        EXPECT_TRUE (button.getToggleState()) << c.id;
        // Puts the option back to off so every case starts from the same state.
        testing_support::setParam (*processor, c.id, 0.0f);
    }

    // Every waveform button writes its index; the value selects the button on the next update.
    auto& chooser = panel.getWaveformChooser();
    EXPECT_TRUE (chooser.isAttached());
    // Out of order, so each click moves away from a different button, including both ends of the
    // range.
    for (int i : { 7, 0, 3, 5 })
    {
        ASSERT_TRUE (testing_support::clickThroughMessageLoop (chooser.getButton (i)));
        EXPECT_EQ (getParam (*processor, "lfo_unit1_wave"), (float) i) << kWaveformNames[i];
        EXPECT_EQ (chooser.getCurrentIndex(), i);
        // The radio group keeps exactly one button on after each click.
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ (chooser.getButton (b).getToggleState(), b == i) << kWaveformNames[b] << " after " << kWaveformNames[i];
    }
}

TEST_F (LfoPanelTest, WaveformButtonsFollowTheParameterAndAReclickSendsNothing)
{
    openEditor();
    auto& chooser = boundPanel().getWaveformChooser();

    // A state whose waveform is 5: "UpDown" alone is on after one asynchronous update.
    auto state = processor->createStateXml();
    // Only the waveform attribute changes; the rest of the state is the processor's own, so
    // loading it moves nothing else.
    state->setAttribute ("lfo_unit1_wave", 5);
    processor->loadStateFromXml (state.get());
    // The chooser updates asynchronously; ASSERT stops the test if the update never arrives,
    // rather than checking stale toggle states.
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return chooser.getButton (5).getToggleState(); }));
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ (chooser.getButton (b).getToggleState(), b == 5) << kWaveformNames[b];
    EXPECT_EQ (chooser.getCurrentIndex(), 5);

    // "Rnd" writes 7.
    ASSERT_TRUE (testing_support::clickThroughMessageLoop (chooser.getButton (7)));
    EXPECT_EQ (getParam (*processor, "lfo_unit1_wave"), 7.0f);

    // Clicking it again keeps it on and sends nothing: the parameter hears no change.
    struct ChangeCounter : juce::AudioProcessorParameter::Listener
    {
        // Counts every value change the parameter reports to its listeners.
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override {}
        int changes = 0;
    } counter;
    auto* wave = processor->getValueTreeState()->getParameter ("lfo_unit1_wave");
    // Added only after the first click, so the write of 7 is not counted.
    wave->addListener (&counter);
    ASSERT_TRUE (testing_support::clickThroughMessageLoop (chooser.getButton (7)));
    // Lets any asynchronous write from the second click arrive while the counter is still
    // listening.
    testing_support::pumpMessages (5);
    // Removed before the counter goes out of scope, so the parameter keeps no pointer to it.
    wave->removeListener (&counter);

    EXPECT_EQ (counter.changes, 0);
    EXPECT_TRUE (chooser.getButton (7).getToggleState());
    EXPECT_EQ (getParam (*processor, "lfo_unit1_wave"), 7.0f);
}

TEST_F (LfoPanelTest, SyncSwitchesTheRateTextByClickAndByTheHost)
{
    openEditor();
    auto& panel = boundPanel();
    auto& rate = panel.getKnob (LfoPanel::rateKnob);
    auto& sync = panel.getButton (LfoPanel::syncButton);

    // With Sync off, the text is a frequency: 0.5 reads 0.447 Hz and 1.0 reads 20 Hz.
    EXPECT_EQ (rate.getTextFromValue (0.5), "0.447 Hz");

    ASSERT_TRUE (testing_support::clickThroughMessageLoop (sync));
    EXPECT_EQ (rate.getTextFromValue (0.5), "1/2T");
    // With Sync on, the range runs from 16/1 at 0 through 1/2T at 0.5 to 1/64 at 1.
    EXPECT_EQ (rate.getTextFromValue (0.0), "16/1");
    ASSERT_TRUE (testing_support::clickThroughMessageLoop (sync));
    EXPECT_EQ (rate.getTextFromValue (0.5), "0.447 Hz");

    // A host write to the sync parameter switches the Rate knob's mode with no click on the
    // button.
    testing_support::setParam (*processor, "lfo_unit1_sync", 1.0f);
    EXPECT_TRUE (rate.isTempoSync());
    EXPECT_EQ (rate.getTextFromValue (1.0), "1/64");
    testing_support::setParam (*processor, "lfo_unit1_sync", 0.0f);
    EXPECT_FALSE (rate.isTempoSync());
    EXPECT_EQ (rate.getTextFromValue (1.0), "20 Hz");

    // The other panels' Sync buttons are free controls, but switch their own Rate text too.
    auto& second = editor->getMainPanel()->getModulationPanel().getLfoPanel (1);
    // LFO 2 is unbound, yet its Sync still switches its own Rate knob. LFO 1's knob stays free, so
    // the panels share no sync state.
    ASSERT_TRUE (testing_support::clickThroughMessageLoop (second.getButton (LfoPanel::syncButton)));
    EXPECT_TRUE (second.getKnob (LfoPanel::rateKnob).isTempoSync());
    EXPECT_FALSE (rate.isTempoSync());
}
