/*
 * Sets up the controls of a control strip. Each function adds its control, or the meter pair, to
 * strip as a visible child and sets its look-and-feel, colours and behaviour. The shades come from
 * the colour scheme's entries. The functions share no state, so the order in which a strip calls
 * them does not matter.
 */
#include "gui/panels/ControlStripParts.h"

namespace mbfx::gui::controlstrip
{

namespace
{
    // Angles run clockwise from straight up. The arc spans 1.6 pi (288 degrees) and is centred on
    // the top at 2 pi, so the unused 0.4 pi (72 degrees) sits centred at the bottom.
    const float kKnobStartAngle = 1.2f * juce::MathConstants<float>::pi;
    const float kKnobEndAngle = 2.8f * juce::MathConstants<float>::pi;
}

void setUpKnob (juce::Component& strip, juce::Slider& knob, juce::LookAndFeel& look, const ColourScheme& scheme,
                const juce::String& name, const juce::String& tooltip)
{
    strip.addAndMakeVisible (knob);
    knob.setName (name);
    knob.setLookAndFeel (&look);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    // True stops the knob at both ends of the arc instead of letting a drag wrap round.
    knob.setRotaryParameters (kKnobStartAngle, kKnobEndAngle, true);

    // Scheme entry 2 is the strip's shade. The knob's outline is a lightened version of it and its
    // background a darkened one.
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
    // Clicking flips the toggle state, so the button keeps its on or off state without a listener
    // having to set it.
    button.setClickingTogglesState (true);
    // Declares that the button paints its whole area, so what lies behind it is not repainted.
    button.setOpaque (true);
    button.setColour (juce::TextButton::buttonOnColourId, onColour);
    // The off colour is a darkened scheme entry 1; the on colour comes from the caller.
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
    // Neither the label nor any child of it takes mouse clicks, so they reach the strip beneath.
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
    // On and off share one colour, so only the text colour shows the lock state.
    lock.setColour (juce::TextButton::buttonOnColourId, scheme2);
    lock.setColour (juce::TextButton::buttonColourId, scheme2);
    lock.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff686868));
    lock.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffdddddd));
    lock.setTooltip (tooltip);
    // No notification is sent, so setting the stored state does not reach listeners as if the user
    // had clicked.
    lock.setToggleState (locked, juce::dontSendNotification);
}

void setUpMeters (juce::Component& strip, StereoLevelMeter& pair, LevelMeter& left, LevelMeter& right,
                  const ColourScheme& scheme)
{
    strip.addAndMakeVisible (pair);
    // One darkened shade of entry 2 serves both meters, so the left and right lines match.
    const auto lines = darkenedBy (scheme[2], 0.58823526f);
    left.setLineColour (lines);
    right.setLineColour (lines);
}

} // namespace mbfx::gui::controlstrip
