/*
 * Builds the crossover strip: two rotary knobs, each with a name label and a read-out label, and a
 * stroked diagram of the three bands. The constructor styles every control from colour-scheme
 * entry 2. Each knob's value-change callback rewrites its own read-out through updateReadout, so a
 * read-out follows both drags and the values pushed in by the attachments that attachToParameters
 * creates. resized runs updateLayout, which stores every rectangle in layout and rebuilds the
 * diagram path, then places the children from those rectangles. paint only fills the frame and
 * strokes the path computed there, so it draws whatever the last layout left.
 */
#include "gui/panels/strips/CrossoverPanel.h"
#include "gui/toolkit/PixelTruncation.h"

#include "dsp/Mappings.h"
#include "core/ParameterIds.h"

#include <cmath>

namespace mbfx::gui
{

namespace
{
    // Read-out 0 and read-out 1 show these until their knob first moves; the text that
    // updateReadout writes puts a space before "Hz".
    const char* const initialReadouts[] = { "254.9Hz", "4427.1Hz" };
    const char* const pointNames[] = { "Low/Mid", "Mid/High" };
    // Indexed by point, in the same order as pointNames and the knobs.
    const char* const crossoverKnobTooltips[] = {
        "CrossOver Frequency(Low/Mid)  :  sets the vrossover frequency",
        "CrossOver Frequency(Mid/High)  :  sets the vrossover frequency",
    };

    // The knob sweeps 1.6π, from 1.2π to 2.8π; the true passed to setRotaryParameters stops it at
    // both ends.
    const float kCrossoverKnobStartAngle = 1.2f * juce::MathConstants<float>::pi;
    const float kCrossoverKnobEndAngle = 2.8f * juce::MathConstants<float>::pi;

    // The knob background, the label backgrounds and the frame fill in paint all use this shade,
    // so they match.
    constexpr float kFrameShade = 0.9090909f;
    // The labels' text colour and the colour the diagram is stroked in.
    const juce::Colour kLineColour { 0xff909090 };

}

CrossoverPanel::CrossoverPanel()
{
    for (int i = 0; i < numPoints; ++i)
        setupKnob (i, crossoverKnobTooltips[i]);

    for (int i = 0; i < numPoints; ++i)
        setupLabel (names[i], pointNames[i]);
    for (int i = 0; i < numPoints; ++i)
    {
        setupLabel (readouts[i], initialReadouts[i]);
        // Overwrites the background that setupLabel just set, so the read-outs use a different
        // shade of entry 2 than the name labels.
        readouts[i].setColour (juce::Label::backgroundColourId, darkenedBy ((*colourScheme)[2], 0.7407407f));
    }

    // Opaque is valid because paint starts with fillAll.
    setOpaque (true);
}

void CrossoverPanel::setupKnob (int i, const juce::String& tooltip)
{
    auto& knob = knobs[i];
    addAndMakeVisible (knob);
    knob.setLookAndFeel (knobLook);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    knob.setRotaryParameters (kCrossoverKnobStartAngle, kCrossoverKnobEndAngle, true);
    knob.setOpaque (true);

    const auto scheme2 = (*colourScheme)[2];
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, lightenedBy (scheme2, 0.8333333f));
    knob.setColour (juce::Slider::backgroundColourId, darkenedBy (scheme2, kFrameShade));
    knob.setColour (juce::Slider::trackColourId, juce::Colour (0xffeeeeee));
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffdddddd));
    // i is captured by value, so each knob refreshes only its own read-out; this also fires when
    // an attachment moves the knob.
    knob.onValueChange = [this, i] { updateReadout (i); };
    knob.setTooltip (tooltip);
}

void CrossoverPanel::setupLabel (juce::Label& label, const juce::String& text)
{
    addAndMakeVisible (label);
    label.setText (text, juce::dontSendNotification);
    label.setLookAndFeel (labelLook);
    label.setEditable (false);
    // Mouse events pass through the labels to the panel.
    label.setInterceptsMouseClicks (false, false);
    label.setJustificationType (juce::Justification::centred);
    label.setOpaque (true);
    label.setColour (juce::Label::textColourId, kLineColour);
    label.setColour (juce::Label::backgroundColourId, darkenedBy ((*colourScheme)[2], kFrameShade));
}

void CrossoverPanel::attachToParameters (juce::AudioProcessorValueTreeState& tree)
{
    // The attachment moves its knob to the parameter's value, which updates the read-out; a
    // value of 0 is where a new knob already stands, so that read-out keeps its initial text.
    for (int i = 0; i < numPoints; ++i)
        if (const auto id = core::ParameterIds::crossover (i); tree.getParameter (id) != nullptr)
            attachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (tree, id, knobs[i]));
}

void CrossoverPanel::updateReadout (int i)
{
    // Guards the array index, because this method is public and can be called with any int.
    if (! juce::isPositiveAndBelow (i, numPoints))
        return;

    const auto v = (float) knobs[i].getValue();
    // Point 0 maps through the low/mid mapping and point 1 through the mid/high mapping.
    const float hz = i == 0 ? dsp::lowMidCrossoverHz (v) : dsp::midHighCrossoverHz (v);
    // Floors instead of rounding: 254.987 Hz becomes 25498.7, then 25498, and is shown as 254.98.
    const float hundredths = std::floor (hz * 100.0f);
    readouts[i].setText (juce::String (hundredths * 0.01f) + " Hz", juce::dontSendNotification);
}

void CrossoverPanel::updateLayout()
{
    recordLayoutArea();
    const float width = layoutAreaF.getWidth();
    const float height = layoutAreaF.getHeight();

    // The margin is 3% of the height, held between 1 and 3 px: a height of 50 gives 1.5 and a
    // height of 200 gives 3.
    const float m = juce::jlimit (1.0f, 3.0f, height * 0.03f);
    auto frame = layoutAreaF.reduced (m, m);
    // Takes a further m off the bottom and 1 px off the top, so the frame sits lower than a plain
    // inset would place it.
    frame.removeFromBottom (juce::jmin (frame.getHeight(), m));
    frame.removeFromTop (juce::jmin (frame.getHeight(), 1.0f));
    layout.frame = frame;

    // The crossing points sit at fixed fractions of the frame's width, counted from x = 0.
    const float x1 = frame.getWidth() * 0.332f;
    // x2 mirrors x1, so a width of 300 puts the crossings at 99.6 and 200.4.
    const float x2 = frame.getWidth() - x1;
    // s is half the width of each crossing's X, and yT is the height of the top line.
    const float s = frame.getWidth() * 0.03f;
    const float yT = frame.getHeight() * 0.18f;
    const float yB = frame.getBottom();

    // The path is rebuilt on each layout: a top line runs to the first X, whose two diagonals go
    // from (x1-s, yT) down to (x1+s, yB) and from (x1-s, yB) up to (x1+s, yT); the middle top line
    // runs to the second X at x2, and the last line runs to the frame's right edge.
    diagram.clear();
    diagram.startNewSubPath (frame.getX(), yT);
    diagram.lineTo (x1 - s, yT);
    diagram.lineTo (x1 + s, yB);
    diagram.startNewSubPath (x1 - s, yB);
    diagram.lineTo (x1 + s, yT);
    diagram.lineTo (x2 - s, yT);
    diagram.lineTo (x2 + s, yB);
    diagram.startNewSubPath (x2 - s, yB);
    diagram.lineTo (x2 + s, yT);
    diagram.lineTo (frame.getRight(), yT);

    // The thickness is 2.7% of the height, between 1 and 2.5 px; the stored copy feeds the stroke
    // that paint uses.
    layout.strokeThickness = juce::jlimit (1.0f, 2.5f, height * 0.027f);
    stroke.setStrokeThickness (layout.strokeThickness);

    // Knob side k runs from an eighth of the height under the top line down to 93% of the height.
    // For a height of 100: the frame is 90 high, yT is 16.2, ky is 28, kb is 93, so k is 65 and
    // the row starts at 28. jmax keeps k at 0 when the area is too short.
    const int ky = truncToInt ((float) truncToInt (height * 0.125f) + yT);
    const int kb = truncToInt (height * 0.93f);
    const int k = juce::jmax (0, kb - ky);
    const int rowY = juce::jmin (kb, ky);
    const int knobGap = truncToInt (width * 0.04f);
    // Knob 0 ends knobGap left of x1 and knob 1 starts knobGap right of x2, so both knobs sit
    // outside the crossings.
    layout.knobs[0] = { truncToInt (x1) - k - knobGap, rowY, k, k };
    layout.knobs[1] = { truncToInt (x2) + knobGap, rowY, k, k };

    // Rectangles given by two corners never get a negative size.
    const auto between = [] (int left, int top, int right, int bottom) {
        return juce::Rectangle<int> (juce::Point<int> (left, top), juce::Point<int> (right, bottom));
    };

    const int nameMargin = truncToInt (width * 0.05f);
    // The names share the space between the crossings, inset by nameMargin at each side, from a
    // quarter of the height under the top line down to 14% of the height above the bottom.
    const auto region = between (truncToInt ((float) nameMargin + x1), truncToInt (yT) + truncToInt (height * 0.25f),
                                 truncToInt (x2 - (float) nameMargin), truncToInt (yB) - truncToInt (height * 0.14f));
    const int n = truncToInt (width * 0.02f);
    // Each name gets half of what is left after the gap n: a region 100 wide with n of 6 gives
    // names 47 wide, at x and at x+53.
    const int half = juce::jmax (0, truncToInt ((float) (region.getWidth() - n) * 0.5f));
    layout.names[0] = { region.getX(), region.getY(), half, region.getHeight() };
    layout.names[1] = { region.getX() + half + n, region.getY(), half, region.getHeight() };

    const int g = truncToInt (width * 0.03f);
    // Read-out 0 runs from g in from the left to g short of knob 0; vertically it starts just
    // under the top line and ends a tenth of the height above yB.
    layout.readouts[0] = between (g, truncToInt ((float) truncToInt (height * 0.196f) + yT),
                                  layout.knobs[0].getX() - g, truncToInt (yB - (float) truncToInt (height * 0.1f)));
    // Read-out 1 keeps read-out 0's size and row and starts 2.5% of the width right of knob 1.
    layout.readouts[1] = layout.readouts[0].withX (layout.knobs[1].getRight() + truncToInt (width * 0.025f));
}

void CrossoverPanel::resized()
{
    // The layout must be computed before any bounds are read from it.
    updateLayout();

    for (int i = 0; i < numPoints; ++i)
    {
        knobs[i].setBounds (layout.knobs[i]);
        readouts[i].setBounds (layout.readouts[i]);
        names[i].setBounds (layout.names[i]);
    }
}

void CrossoverPanel::paint (juce::Graphics& g)
{
    const auto scheme2 = (*colourScheme)[2];
    g.fillAll ((*colourScheme)[0]);

    g.setColour (darkenedBy (scheme2, kFrameShade));
    g.fillRoundedRectangle (layout.frame, 4.0f);
    g.setColour (lightenedBy (scheme2, 0.952381f));
    g.drawRoundedRectangle (layout.frame, 4.0f, 1.0f);

    g.setColour (kLineColour);
    // The stroke thickness comes from the last updateLayout.
    g.strokePath (diagram, stroke);
}

} // namespace mbfx::gui
