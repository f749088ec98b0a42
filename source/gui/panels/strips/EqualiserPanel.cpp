/*
 * Builds an equaliser panel of six rotary knobs in frequency/gain pairs, three band labels above
 * the pairs and a toggling power button. The power button's click handler reruns
 * updateKnobsEnabled, which copies its toggle state onto every knob. The constructor calls
 * updateKnobsEnabled once, so the knobs start matching the button's initial state. updateLayout
 * records all rectangles in layout, and both resized and paint work only from those stored
 * rectangles.
 */
#include "gui/panels/strips/EqualiserPanel.h"
#include "gui/toolkit/PixelTruncation.h"

namespace mbfx::gui
{

namespace
{
    // Indexed by knob: even entries are frequency knobs and odd entries gain knobs, paired per
    // band in the order of labelTexts.
    const char* const eqKnobNames[] = { "Freq", "Gain", "Freq", "Gain", "Freq", "Gain" };
    const char* const labelTexts[] = { "low", "mid", "high" };

    const char* const eqKnobTooltips[] = {
        "Low Freq :  adjusts cutoff frequency for low band",
        "Low Gain :  sets the gain for low band",
        "Mid Freq :  adjusts cutoff frequency for mid band",
        "Mid Gain :  sets the gain for mid band",
        "High Freq :  adjusts cutoff frequency for high band",
        "High Gain :  sets the gain for high band",
    };

    // The same 1.6π sweep, stopped at both ends, as the crossover knobs.
    const float kEqKnobStartAngle = 1.2f * juce::MathConstants<float>::pi;
    const float kEqKnobEndAngle = 2.8f * juce::MathConstants<float>::pi;

    // The knob backgrounds, the label backgrounds and the inner fill in paint all use this shade,
    // so they blend.
    constexpr float kInnerShade = 0.7692308f;

}

EqualiserPanel::EqualiserPanel()
{
    const auto scheme0 = (*colourScheme)[0];
    const auto scheme2 = (*colourScheme)[2];
    const auto inner = darkenedBy (scheme2, kInnerShade);

    // The knobs keep the framework slider's own range and value: nothing reads them.
    for (int i = 0; i < numKnobs; ++i)
    {
        auto& knob = knobs[i];
        addAndMakeVisible (knob);
        // The names repeat for each band; the tooltip says which band a knob belongs to.
        knob.setName (eqKnobNames[i]);
        knob.setLookAndFeel (knobLook);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
        knob.setRotaryParameters (kEqKnobStartAngle, kEqKnobEndAngle, true);
        knob.setOpaque (true);
        knob.setColour (juce::Slider::rotarySliderOutlineColourId, lightenedBy (scheme2, 0.9433963f));
        knob.setColour (juce::Slider::backgroundColourId, inner);
        knob.setColour (juce::Slider::trackColourId, juce::Colour (0xffdddddd));
        knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffdddddd));
        knob.setTooltip (eqKnobTooltips[i]);
    }

    for (int i = 0; i < numLabels; ++i)
    {
        auto& label = labels[i];
        addAndMakeVisible (label);
        label.setText (labelTexts[i], juce::dontSendNotification);
        label.setEditable (false);
        label.setLookAndFeel (labelLook);
        label.setJustificationType (juce::Justification::centred);
        label.setOpaque (true);
        label.setColour (juce::Label::textColourId, juce::Colour (0xff757575));
        label.setColour (juce::Label::backgroundColourId, inner);
    }

    addAndMakeVisible (powerButton);
    powerButton.setButtonText ("Power");
    powerButton.setLookAndFeel (powerLook);
    // A click flips the toggle state before onClick runs, so updateKnobsEnabled reads the new
    // state.
    powerButton.setClickingTogglesState (true);
    powerButton.setTooltip ("EQ On/Off  :");
    powerButton.setColour (juce::TextButton::buttonOnColourId, lightenedBy (scheme0, 0.990099f));
    powerButton.setColour (juce::TextButton::buttonColourId, (*colourScheme)[5]);
    powerButton.setColour (juce::TextButton::textColourOffId, lightenedBy (scheme0, 0.7692308f));
    powerButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffdddddd));
    powerButton.onClick = [this] { updateKnobsEnabled(); };

    setOpaque (true);
    // Applies the button's starting toggle state to the knobs.
    updateKnobsEnabled();
}

void EqualiserPanel::updateKnobsEnabled()
{
    const bool on = powerButton.getToggleState();
    for (auto& knob : knobs)
        knob.setEnabled (on);
}

void EqualiserPanel::updateLayout()
{
    recordLayoutArea();

    // a is 0.5% of the width, held between 1 and 3 px, and b is 1.5a, held between 1 and 3.5 px: a
    // width of 400 gives a of 2 and b of 3.
    const float a = juce::jlimit (1.0f, 3.0f, layoutAreaF.getWidth() * 0.005f);
    const float b = juce::jlimit (1.0f, 3.5f, 1.5f * a);
    layout.background = layoutAreaF.reduced (a, b);

    // The inner area reaches up to y = 1, above the background's top edge.
    const float c = juce::jlimit (1.3f, 3.5f, layout.background.getWidth() * 0.003f);
    const auto inner = layout.background.reduced (c).withTop (1.0f);
    layout.inner = inner;

    // d insets the control area at top and bottom; w2 and h2 are the inner size less 2d, never
    // below 0.
    const float d = inner.getHeight() * 0.035f;
    const int y0 = juce::roundToInt (inner.getY() + d);
    const int w2 = juce::roundToInt (juce::jmax (0.0f, inner.getWidth() - 2.0f * d));
    const int h2 = juce::roundToInt (juce::jmax (0.0f, inner.getHeight() - 2.0f * d));

    // The top 31% of h2 is the label row, and the knobs take the rest less 5%: an h2 of 100 gives
    // lh of 31, knobTop of y0+31 and kh of 69-3=66.
    const int lh = truncToInt ((float) h2 * 0.31f);
    const int knobTop = y0 + lh;
    const int kh = (h2 - lh) - truncToInt ((float) (h2 - lh) * 0.05f);

    // pw is one band's width, 29% of w2; each band holds two knobs kw wide split by g1, and the
    // bands sit g2 apart. A w2 of 300 gives pw 87, g1 4, g2 10 and kw 41.
    const int pw = truncToInt ((float) w2 * 0.29f);
    const int g1 = truncToInt ((float) pw * 0.05f);
    const int g2 = truncToInt ((float) pw * 0.115f);
    const int kw = truncToInt ((float) (pw - g1) * 0.5f);

    // Starts the row so that the three bands and their two gaps are centred in w2: 300-261-20=19,
    // halved and truncated gives 9, then inner's x is added.
    int x = truncToInt ((float) truncToInt ((float) (w2 - 3 * pw - 2 * g2) * 0.5f) + inner.getX());
    for (int i = 0; i < numKnobs; ++i)
    {
        layout.knobs[i] = { x, knobTop, kw, kh };
        // An even i steps to the partner knob by g1; an odd i steps to the next band by g2.
        x += kw + (i % 2 == 0 ? g1 : g2);
    }

    // Centred in the inner area when the right gap is the larger one.
    const int leftGap = truncToInt ((float) layout.knobs[0].getX() - inner.getX());
    const int rightGap = truncToInt (inner.getRight() - (float) layout.knobs[numKnobs - 1].getRight());
    // Shifts the row by half the excess plus 1 px: an e of 5 gives a shift of 3.
    if (const int e = rightGap - leftGap; e > 0)
        for (auto& knob : layout.knobs)
            knob.translate (1 + truncToInt ((float) e * 0.5f), 0);

    for (int i = 0; i < numLabels; ++i)
    {
        // Each label spans its band's two knobs, narrowed by 20% of that span at each side and
        // centred on the span.
        const auto& first = layout.knobs[2 * i];
        const int span = layout.knobs[2 * i + 1].getRight() - first.getX();
        const int width = span - 2 * truncToInt ((float) span * 0.2f);
        const int height = juce::jmax (0, lh - 2);
        const int centreX = first.getX() + truncToInt ((float) span * 0.5f);
        layout.labels[i] = { centreX - width / 2, y0 + 1, width, height };
    }

    // The power button is a square 90% of the label height, at the labels' top, inset from the
    // inner left edge by 15% of its side.
    const int ps = juce::jmax (0, truncToInt ((float) layout.labels[0].getHeight() * 0.9f));
    layout.power = { truncToInt ((float) truncToInt ((float) ps * 0.15f) + inner.getX()), layout.labels[0].getY(), ps, ps };
}

void EqualiserPanel::resized()
{
    // The layout must be computed before any bounds are read from it.
    updateLayout();

    for (int i = 0; i < numKnobs; ++i)
        knobs[i].setBounds (layout.knobs[i]);
    for (int i = 0; i < numLabels; ++i)
        labels[i].setBounds (layout.labels[i]);
    powerButton.setBounds (layout.power);
}

void EqualiserPanel::paint (juce::Graphics& g)
{
    const auto scheme4 = (*colourScheme)[4];
    // fillAll and the rounded background use the same entry 4, so only the inner area stands out
    // from the fill.
    g.fillAll (scheme4);
    g.setColour (scheme4);
    g.fillRoundedRectangle (layout.background, 4.0f);
    g.setColour (darkenedBy ((*colourScheme)[2], kInnerShade));
    g.fillRoundedRectangle (layout.inner, 4.0f);
}

} // namespace mbfx::gui
