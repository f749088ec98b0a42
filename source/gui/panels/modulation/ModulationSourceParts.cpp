/*
 * Gives the LFO and envelope-follower panels' controls one look. Each function sets opacity, style
 * and colour IDs on a JUCE control from a panel colour and an accent. addOptionButton also adds
 * the button as a visible child of its owner and makes clicks toggle it.
 */
#include "gui/panels/modulation/ModulationSourceParts.h"

#include "gui/toolkit/ColourScheme.h"

namespace mbfx::gui::sourceparts
{
void styleRotaryKnob (juce::Slider& knob, juce::Colour panel, juce::Colour accent)
{
    knob.setOpaque (true);
    // The knob outline is derived from the panel colour, so only the arc carries the accent.
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, lightenedBy (panel, outlineLightening));
    knob.setColour (juce::Slider::backgroundColourId, panel);
    knob.setColour (juce::Slider::trackColourId, accent);
    knob.setColour (juce::Slider::textBoxTextColourId, lightText);
}

void styleVerticalSlider (juce::Slider& slider, juce::Colour panel, juce::Colour accent)
{
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setOpaque (true);
    slider.setColour (juce::Slider::backgroundColourId, panel);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, sliderOutline);
    slider.setColour (juce::Slider::trackColourId, accent);
    slider.setColour (juce::Slider::thumbColourId, accent);
}

void addOptionButton (juce::Component& owner, juce::TextButton& button, const juce::String& name,
                      const juce::String& tooltip, juce::LookAndFeel& look, juce::Colour body, juce::Colour accent)
{
    owner.addAndMakeVisible (button);
    button.setButtonText (name);
    // JUCE keeps only a pointer to the look, so the look must outlive the button.
    button.setLookAndFeel (&look);
    button.setClickingTogglesState (true);
    button.setTooltip (tooltip);
    button.setOpaque (true);
    button.setColour (juce::TextButton::buttonOnColourId, accent);
    button.setColour (juce::TextButton::buttonColourId, darkenedBy (body, buttonBodyShade));
    button.setColour (juce::TextButton::textColourOffId, buttonTextOff);
    button.setColour (juce::TextButton::textColourOnId, buttonTextOn);
}
} // namespace mbfx::gui::sourceparts
