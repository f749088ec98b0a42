/*
 * Holds the layout and set-up shared by the band and master control strips. layOut cuts one area
 * into a Frame of common rectangles plus a centred row of knob rectangles, using the shared
 * fractions below and the strip's own entry in stripFractions. Each setUp function adds a control
 * to the strip and gives it a look, colours derived from the scheme, and a tooltip or initial
 * state. The strip applies the resulting rectangles itself.
 */
#include "gui/panels/strips/ControlStripParts.h"
#include "gui/toolkit/PixelTruncation.h"

namespace mbfx::gui::controlstrip
{

namespace
{
    // A 1.6 pi arc, drawn by the slider from this start angle to kKnobEndAngle.
    const float kKnobStartAngle = 1.2f * juce::MathConstants<float>::pi;
    const float kKnobEndAngle = 2.8f * juce::MathConstants<float>::pi;

    // Fractions that every strip shares.
    const float kMeterWidth = 0.15f;     // of the inner width
    const float kTitleRowHeight = 0.27f; // of the inner height
    const float kKnobTop = 0.21f;        // of the title row's height, above the knobs
    const float kTitleRowBottom = 0.1f;  // of the title row's height, left free below it
    const float kLockOffset = -0.01f;    // of the title's width, from its right edge
    const float kLockInset = 0.1f;       // of the lock's side
    const float kMeterTop = 0.135f;      // of the meter column's height, left free above it

}

void layOut (juce::Rectangle<int> area, Strip strip, Frame& frame, juce::Rectangle<int>* knobs, int numKnobs)
{
    const auto& f = stripFractions[(int) strip];

    auto a = area.reduced (1);
    frame.inner = a;
    // Worked case for a 402 x 202 band area: a becomes 400 x 200, the meter takes 60 on the right,
    // and 340 x 200 is left.
    frame.meter = a.removeFromRight (truncToInt ((float) a.getWidth() * kMeterWidth));
    // The title row b is 54 high, and the knob area c is 340 x 146.
    auto b = a.removeFromTop (truncToInt ((float) a.getHeight() * kTitleRowHeight));
    const auto c = a;
    frame.knobArea = c;

    // Band case: kw = 76, t = 11, g = 6, and x0 = (340 - 304 - 18) / 2 = 9.
    const int kw = juce::jmax (0, truncToInt ((float) c.getWidth() * f.knobWidth));
    const int t = juce::jmax (1, truncToInt ((float) b.getHeight() * kKnobTop));
    const int g = juce::jmax (1, truncToInt ((float) kw * f.knobGap));
    const int x0 = truncToInt ((float) (c.getWidth() - numKnobs * kw - (numKnobs - 1) * g) * 0.5f);
    // top is capped at c's height, so knob heights are never negative.
    const int top = juce::jmin (c.getHeight(), t);
    for (int i = 0; i < numKnobs; ++i)
        knobs[i] = { x0 + i * (kw + g), c.getY() + top, kw, c.getHeight() - top };

    b.removeFromBottom (truncToInt ((float) b.getHeight() * kTitleRowBottom));
    // setY moves the row to half its y and keeps its size; a y of 1 becomes 0.
    b.setY (b.getY() / 2);
    b.removeFromBottom (1);

    // Band case: the row is 48 high after the two trims, and the title is 112 wide.
    frame.title = b.removeFromLeft (truncToInt ((float) b.getWidth() * f.titleWidth));
    const int side = frame.title.getHeight();
    // kLockOffset is negative, so the lock starts just right of the title, at title right + 1 for
    // a 112-wide title. It is a square of the title's height shrunk by 4 on each side, 40 x 40
    // here.
    frame.lock = juce::Rectangle<int> (frame.title.getRight() - truncToInt ((float) frame.title.getWidth() * kLockOffset),
                                       frame.title.getY(), side, side)
                     .reduced (truncToInt ((float) side * kLockInset));
    // The lock's square lies inside this remainder of the title row.
    frame.buttonRow = b;

    // 27 of a 200-high meter column is left free at its top.
    frame.meter.removeFromTop (truncToInt ((float) frame.meter.getHeight() * kMeterTop));
}

void setUpKnob (juce::Component& strip, juce::Slider& knob, juce::LookAndFeel& look, const ColourScheme& scheme,
                const juce::String& name, const juce::String& tooltip)
{
    strip.addAndMakeVisible (knob);
    knob.setName (name);
    knob.setLookAndFeel (&look);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The text-box size given here has no effect with NoTextBox.
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    // true stops dragging at the arc's ends instead of wrapping around.
    knob.setRotaryParameters (kKnobStartAngle, kKnobEndAngle, true);

    const auto scheme2 = scheme[2];
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, lightenedBy (scheme2, 0.86956525f));
    knob.setColour (juce::Slider::backgroundColourId, darkenedBy (scheme2, 0.8333333f));
    knob.setColour (juce::Slider::trackColourId, juce::Colour (0xffeeeeee));
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffdddddd));
    knob.setTooltip (tooltip);
}

void setUpButton (juce::Component& strip, juce::TextButton& button, juce::LookAndFeel& look, const ColourScheme& scheme,
                  const juce::String& text, juce::Colour onColour, const juce::String& tooltip)
{
    strip.addAndMakeVisible (button);
    button.setButtonText (text);
    button.setLookAndFeel (&look);
    // Each click flips the toggle state, and an attached parameter follows it.
    button.setClickingTogglesState (true);
    button.setOpaque (true);
    button.setColour (juce::TextButton::buttonOnColourId, onColour);
    button.setColour (juce::TextButton::buttonColourId, darkenedBy (scheme[1], 0.952381f));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff959595));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff202020));
    button.setTooltip (tooltip);
}

void setUpTitle (juce::Component& strip, juce::Label& title, juce::LookAndFeel& look, const juce::String& text)
{
    strip.addAndMakeVisible (title);
    title.setText (text, juce::dontSendNotification);
    title.setLookAndFeel (&look);
    title.setEditable (false);
    title.setInterceptsMouseClicks (false, false);
    title.setJustificationType (juce::Justification::centredLeft);
}

void setUpLockButton (juce::Component& strip, juce::TextButton& lock, juce::LookAndFeel& look, const ColourScheme& scheme,
                      const juce::String& tooltip, bool locked)
{
    const auto scheme2 = scheme[2];
    strip.addAndMakeVisible (lock);
    lock.setLookAndFeel (&look);
    lock.setClickingTogglesState (true);
    lock.setOpaque (true);
    // The background is the same on and off; only the text colour marks the state.
    lock.setColour (juce::TextButton::buttonOnColourId, scheme2);
    lock.setColour (juce::TextButton::buttonColourId, scheme2);
    lock.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff686868));
    lock.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffdddddd));
    lock.setTooltip (tooltip);
    // The initial state sends no notification, so no listener sees it as a click.
    lock.setToggleState (locked, juce::dontSendNotification);
}

void setUpMeters (juce::Component& strip, StereoLevelMeter& pair, LevelMeter& left, LevelMeter& right,
                  const ColourScheme& scheme)
{
    strip.addAndMakeVisible (pair);
    // Both meters get the same darkened scheme entry 2; the pair is only made visible.
    const auto lines = darkenedBy (scheme[2], 0.58823526f);
    left.setLineColour (lines);
    right.setLineColour (lines);
}

} // namespace mbfx::gui::controlstrip
