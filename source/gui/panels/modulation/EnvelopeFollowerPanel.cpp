/*
 * Builds the envelope follower panel and lays it out: six rotary knobs, two option buttons, and
 * the vertical Amp and Delay sliders with their captions, all coloured from the shared colour
 * scheme. The constructor leaves every control unbound. attachToUnit passes the knobs, the buttons
 * and the two control tables below to the bindings, which turn each index into a parameter ID for
 * the given unit. resized runs updateLayout and then places each control in the rectangles it
 * stored. paint draws the two rounded frames from that same layout.
 */
#include "gui/panels/modulation/EnvelopeFollowerPanel.h"
#include "gui/toolkit/PixelTruncation.h"

#include "core/ParameterIds.h"
#include "gui/panels/modulation/ModulationSourceParts.h"

namespace mbfx::gui
{
namespace
{
    using Ids = core::ParameterIds;
    using Env = Ids::EnvelopeControl;

    // Indexed by knob index 0..5, in the KnobIndex order highpass..smooth, so entry i names
    // knobs[i].
    const char* const envKnobNames[EnvelopeFollowerPanel::numRotaryKnobs] { "HP", "LP", "Atk", "Rel", "Gain", "Smth" };
    const char* const envButtonNames[EnvelopeFollowerPanel::numButtons] { "Phi", "SC" };
    const char* const envButtonTooltips[EnvelopeFollowerPanel::numButtons] {
        "Invert On/Off  :  turn on this, output signal will be inverted",
        "Side Chain On/Off  :  turn on this, envelope follower reacts again side chain input",
    };

    // In the order the attachments are made, by knob and button index.
    const Env envSliderControls[EnvelopeFollowerPanel::numKnobs] { Env::highpass, Env::lowpass, Env::attack, Env::release,
                                                                   Env::gain, Env::smooth, Env::amount, Env::delay };
    // Entry 0 binds the invert button and entry 1 the side-chain button, matching ButtonIndex.
    const Env envButtonControls[EnvelopeFollowerPanel::numButtons] { Env::invert, Env::sideChain };


    // A slider column: the caption strip off its top, the slider below.
    void splitSliderColumn (juce::Rectangle<int>& column, juce::Rectangle<int>& caption)
    {
        // Worked example for a column 200 high: inset 14 leaves 172, the caption takes
        // trunc(30.96) = 30, then loses 9 at its bottom and trunc(2.73) = 2 at its top, ending 19
        // high. The slider keeps the remaining 142.
        const int inset = truncToInt (0.07f * (float) column.getHeight());
        column.removeFromTop (inset);
        column.removeFromBottom (inset);
        caption = column.removeFromTop (truncToInt (0.18f * (float) column.getHeight()));
        caption.removeFromBottom (truncToInt (0.3f * (float) caption.getHeight()));
        caption.removeFromTop (truncToInt (0.13f * (float) caption.getHeight()));
    }
}

// The unit number is not used here; binding to a unit happens only in attachToUnit.
EnvelopeFollowerPanel::EnvelopeFollowerPanel (int)
{
    const auto& scheme = *colourScheme;
    // Colour 2 is also the inner panel fill in paint, so knob and slider bodies sit on the same
    // colour.
    const auto scheme2 = scheme[2];

    for (int i = 0; i < numRotaryKnobs; ++i)
    {
        auto& knob = knobs[(size_t) i];
        // Passed an empty tooltip; only the buttons get tooltip text.
        setupSlider (knob, &knobLook.get(), envKnobNames[i], {});
        sourceparts::styleRotaryKnob (knob, scheme2, scheme[16]);
    }

    // The option buttons use scheme colours 1 and 16, while the knobs use 2 and 16.
    for (int i = 0; i < numButtons; ++i)
        sourceparts::addOptionButton (*this, buttons[(size_t) i], envButtonNames[i], envButtonTooltips[i], buttonLook.get(),
                                      scheme[1], scheme[16]);

    // Both sliders are named "Amp": the name picks the value text, and the Delay slider
    // shares the Amp slider's.
    for (auto i : { ampSlider, delaySlider })
    {
        // ampSlider and delaySlider are indices 6 and 7, after the rotary knobs, and they get
        // sliderLook in place of knobLook.
        auto& slider = knobs[(size_t) i];
        setupSlider (slider, &sliderLook.get(), "Amp", {});
        sourceparts::styleVerticalSlider (slider, scheme2, scheme[16]);
    }

    setUpCaption (ampCaption, "Amp");
    setUpCaption (delayCaption, "Delay");

    // Opaque is valid because paint fills the whole bounds.
    setOpaque (true);
}

EnvelopeFollowerPanel::~EnvelopeFollowerPanel()
{
    // The attachments listen to the controls: they go first.
    bindings.release();
}

// Both captions share captionLook. Their opaque background is colour 2, the same as the inner
// panel, so each reads as part of the panel.
void EnvelopeFollowerPanel::setUpCaption (juce::Label& caption, const juce::String& text)
{
    addAndMakeVisible (caption);
    caption.setText (text, juce::dontSendNotification);
    caption.setEditable (false);
    caption.setLookAndFeel (&captionLook.get());
    caption.setJustificationType (juce::Justification::centred);
    caption.setOpaque (true);
    caption.setColour (juce::Label::textColourId, sourceparts::lightText);
    caption.setColour (juce::Label::backgroundColourId, (*colourScheme)[2]);
}

void EnvelopeFollowerPanel::attachToUnit (juce::AudioProcessorValueTreeState& tree, int unit)
{
    // The lambda captures unit by value and maps each Env control to its ID. Table entry i binds
    // knobs[i] or buttons[i], so the tables must keep the enum order.
    bindings.attach (tree, knobs, envSliderControls, buttons, envButtonControls,
                     [unit] (auto control) { return Ids::envelopeFollower (unit, control); });
}

void EnvelopeFollowerPanel::updateLayout()
{
    // Every size below is taken from this recorded area.
    recordLayoutArea();
    const auto w = (float) layoutArea.getWidth();

    // The frame insets follow the width. At width 400, bx = 2 and by = 3. At width 1000, bx is
    // clamped from 5 to 3 and by from 4.5 to 3.5.
    const float bx = juce::jlimit (1.0f, 3.0f, 0.005f * w);
    const float by = juce::jlimit (1.0f, 3.5f, 1.5f * bx);
    layout.outer = layoutAreaF.reduced (bx, by);
    layout.inner = layout.outer.reduced (juce::jlimit (1.3f, 3.5f, layout.outer.getWidth() * 0.003f));
    const auto& inner = layout.inner;
    const int y0 = juce::roundToInt (inner.getY());
    const int h0 = juce::roundToInt (inner.getHeight());

    // sw is the width of each slider column, m the margin, and xr the left edge of the Amp column,
    // m in from the inner right edge.
    const int sw = juce::jmax (0, truncToInt (0.133f * inner.getWidth()));
    const int m = truncToInt (0.03f * inner.getWidth());
    const int xr = truncToInt (inner.getRight() - (float) m - (float) sw);

    // The knob and button zone runs from sw + 2m to 1.35m short of xr. For an inner width of 600
    // at x = 5: sw = 79, m = 18, xr = 508, zoneX = 115, zoneWidth = 369, bs = 70, bi = 3.
    const int zoneX = sw + 2 * m;
    const int zoneWidth = juce::jmax (0, xr - truncToInt (1.35f * (float) m) - zoneX);
    const int zoneRight = zoneX + zoneWidth;
    const int bs = juce::jmin (zoneWidth, truncToInt (0.19f * (float) zoneWidth));
    const int bi = juce::jmin (bs, truncToInt (0.05f * (float) bs));

    // Three knob columns with gaps of 0.1·kw take 3.2·kw, which is 96% of the zone left of the
    // button strip.
    const int kw = truncToInt (0.3f * (float) (zoneWidth - bs));
    const int kh = truncToInt (0.43f * (float) h0);
    const int rowGap = truncToInt (0.13f * (float) kh);
    auto* k = layout.knobs;
    // The first knob is centred for two rows. The loop places each later knob one column right of
    // the knob two before it, so the top row is HP, Atk, Gain and the bottom row is LP, Rel, Smth.
    k[0] = { zoneX, y0 + truncToInt (0.5f * (float) (h0 - 2 * kh - rowGap)), kw, kh };
    k[1] = k[0].translated (0, kh + rowGap);
    const int columnStep = kw + truncToInt (0.1f * (float) kw);
    for (int i = 2; i < numRotaryKnobs; ++i)
        k[i] = k[i - 2].translated (columnStep, 0);

    const int bh = truncToInt (0.25f * (float) h0);
    const int buttonGap = truncToInt (0.38f * (float) bh);
    // The buttons sit flush with the zone's right edge, bi narrower than the strip, and are
    // stacked as a pair centred vertically.
    layout.buttons[0] = { zoneRight - bs + bi, y0 + truncToInt (0.5f * (float) (h0 - 2 * bh - buttonGap)), bs - bi, bh };
    layout.buttons[1] = layout.buttons[0].translated (0, bh + buttonGap);

    // Delay is at the left margin and Amp at xr; each column then gives up its caption strip.
    layout.delay = { m, y0, sw, h0 };
    splitSliderColumn (layout.delay, layout.delayCaption);
    layout.amp = { xr, y0, sw, h0 };
    splitSliderColumn (layout.amp, layout.ampCaption);
}

void EnvelopeFollowerPanel::resized()
{
    // The layout is refreshed first, so the bounds below are never stale.
    updateLayout();

    for (int i = 0; i < numRotaryKnobs; ++i)
        knobs[(size_t) i].setBounds (layout.knobs[i]);
    for (int i = 0; i < numButtons; ++i)
        buttons[(size_t) i].setBounds (layout.buttons[i]);
    delayCaption.setBounds (layout.delayCaption);
    knobs[delaySlider].setBounds (layout.delay);
    ampCaption.setBounds (layout.ampCaption);
    knobs[ampSlider].setBounds (layout.amp);
}

void EnvelopeFollowerPanel::paint (juce::Graphics& g)
{
    const auto& scheme = *colourScheme;
    // The background and the outer frame share colour 4, so only the inner rounded panel in colour
    // 2 stands out.
    g.fillAll (scheme[4]);
    g.setColour (scheme[4]);
    g.fillRoundedRectangle (layout.outer, 4.0f);
    g.setColour (scheme[2]);
    g.fillRoundedRectangle (layout.inner, 4.0f);
}
}
