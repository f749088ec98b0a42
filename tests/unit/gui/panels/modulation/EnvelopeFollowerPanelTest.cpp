/*
 * Tests the envelope follower panel and the macro panel: where each control sits at a given size,
 * how each is named, styled and coloured, and which parameter it writes. The layout and setup
 * tests build bare panels. The binding test instead takes the first envelope panel out of a full
 * editor, created by a prepared processor, so that the controls are attached to real parameters.
 * Expected bounds are worked out from the panels' fractions of their size, and a few degenerate
 * sizes check that no control ends up with a negative width or height.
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
    // The home scope is declared before the processor, so it is built first and destroyed last,
    // and it outlives everything the processor does during its lifetime.
    class EnvelopeFollowerPanelTest : public testing_support::GuiTest
    {
    protected:
        testing_support::ScopedPrivateHome home;
        std::unique_ptr<mbfx::shell::PluginProcessor> processor = testing_support::makePrepared();
    };

    using EnvRect = juce::Rectangle<int>;

    const juce::Colour kEnvelopeGroup { 0xffe62f8b }; // scheme colour 16
    const juce::Colour kMacroGroup { 0xfffdede4 };    // scheme colour 17
    const juce::Colour kEnvScheme2 { 0xff494948 };
    // Traced for the red channel: 0x49 is 73, 255 - 182 / 1.15 = 96.7, truncated to 96 (0x60);
    // blue 0x48 gives 255 - 183 / 1.15 = 95.9, so 95 (0x5f).
    const juce::Colour kEnvScheme2Lighter { 0xff60605f }; // 255 - (255 - c) / 1.15, truncated
}

// At the tab size of the editor (281 x 148): inner area from 2.705 wide 275.59, so slider
// columns 36 wide with margin 8 (Delay at x 8, Amp at x 234), the knob zone from 52, 172 wide,
// knobs 42 x 60 in three columns 46 apart, buttons 31 x 35.
TEST_F (EnvelopeFollowerPanelTest, LaysOutItsControlsByItsFractions)
{
    EnvelopeFollowerPanel panel;
    panel.setSize (281, 148);

    // Knob indices fill each column top then bottom: 0 and 1 at x 52, 2 and 3 at x 98, 4 and 5 at
    // x 144, with rows at y 10 and y 77, so columns step by 46 and rows by 67.
    const EnvRect knobs[] = { { 52, 10, 42, 60 }, { 52, 77, 42, 60 }, { 98, 10, 42, 60 }, { 98, 77, 42, 60 }, { 144, 10, 42, 60 }, { 144, 77, 42, 60 } };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (panel.getKnob (i).getBounds(), knobs[i]) << panel.getKnob (i).getName();

    // Both buttons share the column at x 193, right of the last knob column (144 + 42 = 186),
    // stacked 48 apart.
    EXPECT_EQ (panel.getButton (EnvelopeFollowerPanel::invertButton).getBounds(), EnvRect (193, 32, 31, 35));
    EXPECT_EQ (panel.getButton (EnvelopeFollowerPanel::sideChainButton).getBounds(), EnvRect (193, 80, 31, 35));

    EXPECT_EQ (panel.getKnob (EnvelopeFollowerPanel::delaySlider).getBounds(), EnvRect (8, 34, 36, 101));
    EXPECT_EQ (panel.getDelayCaption().getBounds(), EnvRect (8, 14, 36, 14));
    EXPECT_EQ (panel.getKnob (EnvelopeFollowerPanel::ampSlider).getBounds(), EnvRect (234, 34, 36, 101));
    EXPECT_EQ (panel.getAmpCaption().getBounds(), EnvRect (234, 14, 36, 14));

    // Sizes too small for the margins must clamp each control to zero rather than produce negative
    // widths or heights.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (4, 4), juce::Point<int> (30, 10) })
    {
        panel.setSize (size.x, size.y);
        for (int i = 0; i < EnvelopeFollowerPanel::numKnobs; ++i)
        {
            EXPECT_GE (panel.getKnob (i).getWidth(), 0);
            EXPECT_GE (panel.getKnob (i).getHeight(), 0);
        }
        for (int i = 0; i < 2; ++i)
            EXPECT_GE (panel.getButton (i).getWidth(), 0);
    }
}

TEST_F (EnvelopeFollowerPanelTest, SetsUpItsControls)
{
    EnvelopeFollowerPanel panel;

    const char* const names[] = { "HP", "LP", "Atk", "Rel", "Gain", "Smth" };
    // The six rotary knobs come first in index order and carry no tooltip; their shared look and
    // colours come from the envelope group and scheme colour 2.
    for (int i = 0; i < 6; ++i)
    {
        auto& knob = panel.getKnob (i);
        EXPECT_EQ (knob.getName(), names[i]);
        EXPECT_TRUE (knob.getTooltip().isEmpty()) << names[i];
        EXPECT_NE (dynamic_cast<UnitKnobLook*> (&knob.getLookAndFeel()), nullptr);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (knob.findColour (juce::Slider::rotarySliderOutlineColourId), kEnvScheme2Lighter);
        EXPECT_EQ (knob.findColour (juce::Slider::backgroundColourId), kEnvScheme2);
        EXPECT_EQ (knob.findColour (juce::Slider::trackColourId), kEnvelopeGroup);
    }

    // Both sliders are named "Amp", the Delay slider too.
    for (int i : { EnvelopeFollowerPanel::ampSlider, EnvelopeFollowerPanel::delaySlider })
    {
        // The two linear sliders use the mix-slider look with the group colour on both track and
        // thumb, unlike the knobs, which leave the thumb unset.
        auto& slider = panel.getKnob (i);
        EXPECT_EQ (slider.getName(), "Amp");
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearVertical);
        EXPECT_NE (dynamic_cast<MixSliderLook*> (&slider.getLookAndFeel()), nullptr);
        EXPECT_EQ (slider.findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colour (0xff232323));
        EXPECT_EQ (slider.findColour (juce::Slider::trackColourId), kEnvelopeGroup);
        EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId), kEnvelopeGroup);
        EXPECT_TRUE (slider.getTooltip().isEmpty());
    }

    EXPECT_EQ (panel.getAmpCaption().getText(), "Amp");
    EXPECT_EQ (panel.getDelayCaption().getText(), "Delay");
    // Both captions share one label look, centred text and the same light text colour.
    for (auto* caption : { &panel.getAmpCaption(), &panel.getDelayCaption() })
    {
        EXPECT_NE (dynamic_cast<SliderLabelLook*> (&caption->getLookAndFeel()), nullptr);
        EXPECT_EQ (caption->getJustificationType(), juce::Justification::centred);
        EXPECT_EQ (caption->findColour (juce::Label::textColourId), juce::Colour (0xffdddddd));
    }

    const struct
    {
        const char* text;
        const char* tooltip;
    } buttons[] = {
        { "Phi", "Invert On/Off  :  turn on this, output signal will be inverted" },
        { "SC", "Side Chain On/Off  :  turn on this, envelope follower reacts again side chain input" },
    };
    // Indices 0 and 1 are the invert and side chain buttons in that order, as the table above is
    // matched to them by position.
    for (int i = 0; i < 2; ++i)
    {
        auto& button = panel.getButton (i);
        EXPECT_EQ (button.getButtonText(), buttons[i].text);
        EXPECT_EQ (button.getTooltip(), buttons[i].tooltip);
        // Each button toggles on click, which is what lets the binding test below read 1 and then
        // 0 from two clicks.
        EXPECT_TRUE (button.getClickingTogglesState());
        EXPECT_NE (dynamic_cast<LfoOptionButtonLook*> (&button.getLookAndFeel()), nullptr);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), kEnvelopeGroup);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff474744));
    }
}

// Through the editor's own first envelope panel: each control, its ID, the value written.
TEST_F (EnvelopeFollowerPanelTest, FirstPanelWritesTheParametersOfFollowerOne)
{
    // The processor builds the editor; the cast yields null if it is not a PluginEditor, which the
    // next assertion catches before any use.
    std::unique_ptr<PluginEditor> editor (dynamic_cast<PluginEditor*> (processor->createEditor()));
    ASSERT_NE (editor, nullptr);
    auto& panel = editor->getMainPanel()->getModulationPanel().getEnvelopePanel (0);

    // Each slider and knob is paired with the parameter ID it must write; the IDs all carry the
    // prefix of follower one, since panel 0 is taken.
    testing_support::expectBindings (*processor, {
                                                     { panel.getKnob (EnvelopeFollowerPanel::highpassKnob), "env_unit1_hp" },
                                                     { panel.getKnob (EnvelopeFollowerPanel::lowpassKnob), "env_unit1_lp" },
                                                     { panel.getKnob (EnvelopeFollowerPanel::attackKnob), "env_unit1_atk" },
                                                     { panel.getKnob (EnvelopeFollowerPanel::releaseKnob), "env_unit1_rel" },
                                                     { panel.getKnob (EnvelopeFollowerPanel::gainKnob), "env_unit1_gain" },
                                                     { panel.getKnob (EnvelopeFollowerPanel::smoothKnob), "env_unit1_smth" },
                                                     { panel.getKnob (EnvelopeFollowerPanel::ampSlider), "env_unit1_amp" },
                                                     { panel.getKnob (EnvelopeFollowerPanel::delaySlider), "env_unit1_delay" },
                                                 },
                                     {});

    const struct
    {
        int button;
        const char* id;
    } buttonCases[] = {
        { EnvelopeFollowerPanel::invertButton, "env_unit1_inv" },
        { EnvelopeFollowerPanel::sideChainButton, "env_unit1_sc" },
    };
    // A toggle button writes 1 when switched on and 0 when switched off, so two clicks through the
    // message loop must return the parameter to 0.
    for (const auto& c : buttonCases)
    {
        auto& button = panel.getButton (c.button);
        ASSERT_TRUE (testing_support::clickThroughMessageLoop (button));
        EXPECT_EQ (getParam (*processor, c.id), 1.0f) << c.id;
        ASSERT_TRUE (testing_support::clickThroughMessageLoop (button));
        EXPECT_EQ (getParam (*processor, c.id), 0.0f) << c.id;
    }
}

// At the size of the display area in the editor (281 x 50): the knob row from (7, 7), 267 x 36;
// knobs 56 wide, 63 apart, centred from x 18.
TEST_F (EnvelopeFollowerPanelTest, MacroPanelLaysOutAndSetsUpFourFreeKnobs)
{
    // Macro knobs sit at 18 + 63 * i: 18, 81, 144 and 207, so the last one ends at 263, inside the
    // 281-wide panel; all share the row from y 7, 36 high.
    MacroPanel panel;
    panel.setSize (281, 50);

    for (int i = 0; i < 4; ++i)
    {
        auto& knob = panel.getKnob (i);
        const juce::String number (i + 1);
        EXPECT_EQ (knob.getBounds(), EnvRect (18 + 63 * i, 7, 56, 36)) << i;
        // Names and tooltips are built from the one-based number, so knob 0 is "Macro1" with
        // tooltip "Macro Knob1".
        EXPECT_EQ (knob.getName(), "Macro" + number);
        EXPECT_EQ (knob.getTooltip(), "Macro Knob" + number);
        EXPECT_NE (dynamic_cast<MacroKnobLook*> (&knob.getLookAndFeel()), nullptr);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.findColour (juce::Slider::rotarySliderOutlineColourId), kEnvScheme2Lighter);
        // Scheme colour 4 (0xff1a1a19) brightened by 0.07: 255 - (255 - c) / 1.07, truncated.
        EXPECT_EQ (knob.findColour (juce::Slider::backgroundColourId), juce::Colour (0xff282828));
        EXPECT_EQ (knob.findColour (juce::Slider::trackColourId), kMacroGroup);
    }

    // The inner area keeps a fractional left edge; only the knobs' bounds are rounded to whole
    // pixels.
    EXPECT_FLOAT_EQ (panel.getLayout().inner.getX(), 4.348f);

    // At zero and near-zero sizes the knob widths must still not go negative.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (3, 3) })
    {
        panel.setSize (size.x, size.y);
        for (int i = 0; i < 4; ++i)
            EXPECT_GE (panel.getKnob (i).getWidth(), 0);
    }
}
