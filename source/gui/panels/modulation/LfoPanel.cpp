/*
 * Builds the LFO panel and lays it out: the waveform chooser, four rotary knobs in two columns,
 * four stacked option buttons, the vertical Width slider with its caption, and the smoothing knob
 * below it. Controls are created unbound. attachToUnit binds the chooser to the wave parameter and
 * hands the knobs and buttons, with the control tables below, to the bindings. resized runs
 * updateLayout and then applies the stored rectangles. The Sync button's onClick keeps the Rate
 * knob's tempo-sync display in step with the button's toggle state.
 */
#include "gui/panels/modulation/LfoPanel.h"
#include "gui/toolkit/PixelTruncation.h"

#include "core/ParameterIds.h"
#include "gui/panels/modulation/ModulationSourceParts.h"

namespace mbfx::gui
{
namespace
{
    using Ids = core::ParameterIds;
    using Lfo = Ids::LfoControl;

    // Entry i names knobs[i] for the rate, phase, offset and jitter indices.
    const char* const lfoKnobNames[LfoPanel::numRotaryKnobs] { "Rate", "Phase", "Offset", "Jitter" };
    const char* const lfoKnobTooltips[LfoPanel::numRotaryKnobs] {
        "Rate :  sets the lfo speed",
        "Phase  :  sets the phase(start) position of waveform",
        "Offset  :  controls the pan position of this band",
        "Jitter :  sets the output volume of this band process",
    };

    // In ButtonIndex order, so entry i labels buttons[i].
    const char* const lfoButtonNames[LfoPanel::numButtons] { "Sync", "Phi", "Exp", "Sat" };
    const char* const lfoButtonTooltips[LfoPanel::numButtons] {
        "Rate Sync :  trun on this, lfo will be synced to host bpm",
        "Invert  :  inverts output signal",
        "Square Root  :  turn on this, lfo output will be applied square root",
        "Saturate :  turn on this, lfo output will be saturated",
    };

    // In the order the attachments are made.
    const Lfo lfoSliderControls[] { Lfo::rate, Lfo::phase, Lfo::offset, Lfo::jitter, Lfo::width, Lfo::smooth };
    // Entry i binds buttons[i]. The waveform is not listed here because the chooser binds it
    // itself.
    const Lfo lfoButtonControls[LfoPanel::numButtons] { Lfo::sync, Lfo::invert, Lfo::square, Lfo::saturate };


}

// The unit number is not used; binding happens only in attachToUnit.
LfoPanel::LfoPanel (int)
{
    const auto& scheme = *colourScheme;

    // The chooser is a child panel, placed in layout.waveform by resized.
    addAndMakeVisible (waveformChooser);

    for (int i = 0; i < numRotaryKnobs; ++i)
        setUpRotaryKnob (knobs[(size_t) i], lfoKnobNames[i], lfoKnobTooltips[i]);

    // The Rate knob alone shows its value, in a bubble inside this panel.
    knobs[rateKnob].setPopupDisplayEnabled (true, true, this, valuePopupHoverMs);

    // The option buttons use scheme colours 1 and 15, and the knobs use 2 and 15.
    for (int i = 0; i < numButtons; ++i)
        sourceparts::addOptionButton (*this, buttons[(size_t) i], lfoButtonNames[i], lfoButtonTooltips[i], buttonLook.get(),
                                      scheme[1], scheme[15]);

    // Also runs when the attachment sets the button, which it does with a click message.
    buttons[syncButton].onClick = [this] { knobs[rateKnob].setTempoSync (buttons[syncButton].getToggleState()); };

    // Index 4 is the vertical Width slider. It gets widthLook and a value-text prefix.
    auto& width = knobs[widthSlider];
    setupSlider (width, &widthLook.get(), "Width", "Width :  ");
    sourceparts::styleVerticalSlider (width, scheme[2], scheme[15]);

    // The caption's opaque background uses colour 2, matching the inner panel.
    addAndMakeVisible (widthCaption);
    widthCaption.setText ("Width", juce::dontSendNotification);
    widthCaption.setEditable (false);
    widthCaption.setLookAndFeel (&captionLook.get());
    widthCaption.setJustificationType (juce::Justification::centred);
    widthCaption.setOpaque (true);
    widthCaption.setColour (juce::Label::textColourId, sourceparts::lightText);
    widthCaption.setColour (juce::Label::backgroundColourId, scheme[2]);

    // Styled as a rotary knob first, then given smoothingLook. That call must come after
    // setUpRotaryKnob, which sets knobLook.
    auto& smoothing = knobs[smoothingKnob];
    setUpRotaryKnob (smoothing, "smooth", "Smooth :  sets the smoothess of lfo outputs");
    smoothing.setLookAndFeel (&smoothingLook.get());

    // Opaque is valid because paint fills the whole bounds.
    setOpaque (true);
}

LfoPanel::~LfoPanel()
{
    // The attachments listen to the controls: they go first.
    bindings.release();
}

void LfoPanel::setUpRotaryKnob (Knob& knob, const juce::String& name, const juce::String& tooltip)
{
    setupSlider (knob, &knobLook.get(), name, tooltip);
    sourceparts::styleRotaryKnob (knob, (*colourScheme)[2], (*colourScheme)[15]);
}

void LfoPanel::attachToUnit (juce::AudioProcessorValueTreeState& tree, int unit)
{
    // Bound on its own, before the table-driven bindings.
    waveformChooser.attach (tree, Ids::lfo (unit, Lfo::wave));
    // The lambda captures unit by value and builds each control's ID. Table order must match the
    // knob and button indices.
    bindings.attach (tree, knobs, lfoSliderControls, buttons, lfoButtonControls,
                     [unit] (auto control) { return Ids::lfo (unit, control); });
}

void LfoPanel::updateLayout()
{
    recordLayoutArea();
    const auto w = (float) layoutArea.getWidth();
    const auto h = (float) layoutArea.getHeight();

    // Uses the same frame insets as the envelope follower panel.
    const float bx = juce::jlimit (1.0f, 3.0f, 0.005f * w);
    const float by = juce::jlimit (1.0f, 3.5f, 1.5f * bx);
    layout.outer = layoutAreaF.reduced (bx, by);
    layout.inner = layout.outer.reduced (juce::jlimit (1.3f, 3.5f, layout.outer.getWidth() * 0.003f));

    auto& wave = layout.waveform;
    // Worked example for an 800 by 200 area: the chooser is at x 28, runs from y 12 to 188, and is
    // 176 wide.
    wave = { truncToInt (0.035f * w), truncToInt (0.06f * h), truncToInt (0.22f * w), 0 };
    wave.setBottom (truncToInt (0.94f * h));

    auto& ka = layout.knobArea;
    // The knob area starts 10% of the chooser width right of it. In the example: x 221, y 4, width
    // 140, height 192.
    ka = { wave.getRight() + truncToInt (0.1f * (float) wave.getWidth()), truncToInt (0.02f * h), truncToInt (0.175f * w), 0 };
    ka.setBottom (truncToInt (0.98f * h));
    const auto kaWidth = (float) ka.getWidth();
    const auto kaHeight = (float) ka.getHeight();

    // Example: kh = 81 and knobStep = 89. The first knob is centred for two rows at y = 4 +
    // trunc(11) = 15.
    const int kh = truncToInt (0.423f * kaHeight);
    const int knobStep = kh + truncToInt (0.11f * (float) kh);
    auto* k = layout.knobs;
    k[0] = { ka.getX(), ka.getY() + truncToInt (0.5f * (float) (ka.getHeight() - 2 * kh - truncToInt (0.11f * (float) kh))),
             ka.getWidth(), kh };
    k[1] = k[0].translated (0, knobStep);
    const int columnStep = k[0].getWidth() + truncToInt (0.1f * kaWidth);
    // The second column, one column step (154 in the example) to the right, holds Offset over
    // Jitter; Rate and Phase are on the left.
    k[2] = k[0].translated (columnStep, 0);
    k[3] = k[1].translated (columnStep, 0);

    // Example: bw = 100, bh = 34, gap 8. The first button sits at x 515 + 22 = 537 and y 20, and
    // the four are stacked and centred as a group.
    const int bw = truncToInt (0.72f * kaWidth);
    const int bh = truncToInt (0.18f * kaHeight);
    const int buttonGap = truncToInt (0.25f * (float) bh);
    auto* b = layout.buttons;
    b[0] = { k[2].getRight() + truncToInt (0.16f * kaWidth),
             ka.getY() + truncToInt (0.5f * (float) (ka.getHeight() - 4 * bh - 3 * buttonGap)), bw, bh };
    for (int i = 1; i < numButtons; ++i)
        b[i] = b[i - 1].translated (0, bh + buttonGap);

    // Starts 26% of a button width past the buttons (663 in the example) and ends at 96.3% of the
    // width (770). The jmax keeps its width from going negative.
    auto widthArea = juce::Rectangle<int> (b[0].getRight() + truncToInt (0.26f * (float) b[0].getWidth()), ka.getY(), 0,
                                           ka.getHeight());
    widthArea.setRight (juce::jmax (widthArea.getX(), truncToInt (0.963f * w)));
    const int widthInset = truncToInt (0.06f * (float) widthArea.getHeight());
    widthArea.removeFromTop (widthInset);
    widthArea.removeFromBottom (widthInset);

    // The bottom 23.8% becomes the smoothing knob. Its bottom is then moved to 2% above the inner
    // panel's bottom, which can reach below the inset width area.
    auto smoothing = widthArea.removeFromBottom (truncToInt (0.238f * (float) widthArea.getHeight()));
    smoothing.setBottom (truncToInt (layout.inner.getBottom() - 0.02f * layout.inner.getHeight()));
    smoothing.removeFromTop (truncToInt (0.1f * (float) smoothing.getHeight()));
    layout.smoothing = smoothing;

    // The caption comes off the top of what remains, and the rest becomes the Width slider.
    auto caption = widthArea.removeFromTop (truncToInt (0.18f * (float) widthArea.getHeight()));
    caption.removeFromBottom (truncToInt (0.16f * (float) caption.getHeight()));
    caption.removeFromTop (truncToInt (0.13f * (float) caption.getHeight()));
    layout.widthCaption = caption;
    layout.width = widthArea;
}

void LfoPanel::resized()
{
    // Refreshed first, so every bound below comes from this layout.
    updateLayout();

    waveformChooser.setBounds (layout.waveform);
    for (int i = 0; i < numRotaryKnobs; ++i)
        knobs[(size_t) i].setBounds (layout.knobs[i]);
    for (int i = 0; i < numButtons; ++i)
        buttons[(size_t) i].setBounds (layout.buttons[i]);
    knobs[widthSlider].setBounds (layout.width);
    widthCaption.setBounds (layout.widthCaption);
    knobs[smoothingKnob].setBounds (layout.smoothing);
}

void LfoPanel::paint (juce::Graphics& g)
{
    const auto& scheme = *colourScheme;
    // As in the envelope panel, only the inner panel in colour 2 differs from the background.
    g.fillAll (scheme[4]);
    g.setColour (scheme[4]);
    g.fillRoundedRectangle (layout.outer, 4.0f);
    g.setColour (scheme[2]);
    g.fillRoundedRectangle (layout.inner, 4.0f);
}
}
