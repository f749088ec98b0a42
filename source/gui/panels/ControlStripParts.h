#pragma once

#include "gui/toolkit/ColourScheme.h"
#include "gui/toolkit/StereoLevelMeter.h"

namespace mbfx::gui
{

// The set-up that the band and master control strips share: their knobs, toggle buttons,
// title, lock button and meter pair look and behave alike. Each function makes the control a
// visible child of strip. Message thread only.
namespace controlstrip
{
    // A rotary knob dragged either way, without a text box, on the 1.2 pi..2.8 pi arc.
    void setUpKnob (juce::Component& strip, juce::Slider& knob, juce::LookAndFeel& look, const ColourScheme& scheme,
                    const juce::String& name, const juce::String& tooltip);

    // A button that toggles on click.
    void setUpButton (juce::Component& strip, juce::TextButton& button, juce::LookAndFeel& look, const ColourScheme& scheme,
                      const juce::String& text, juce::Colour onColour, const juce::String& tooltip);

    // The strip's caption: left-aligned and transparent to the mouse.
    void setUpTitle (juce::Component& strip, juce::Label& title, juce::LookAndFeel& look, const juce::String& text);

    // A toggle without text that starts in the given state without notifying.
    void setUpLockButton (juce::Component& strip, juce::TextButton& lock, juce::LookAndFeel& look, const ColourScheme& scheme,
                          const juce::String& tooltip, bool locked);

    // Shows the pair and draws both meters' separators and outline in the strip's shade.
    void setUpMeters (juce::Component& strip, StereoLevelMeter& pair, LevelMeter& left, LevelMeter& right,
                      const ColourScheme& scheme);
}

} // namespace mbfx::gui
