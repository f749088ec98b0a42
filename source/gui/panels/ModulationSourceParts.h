#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mbfx::gui::sourceparts
{
// The LFO and envelope-follower panels dress their controls alike; only the accent (the
// source's group colour) differs.
inline const juce::Colour lightText { 0xffdddddd };
inline const juce::Colour buttonTextOff { 0xffa5a5a5 };
inline const juce::Colour buttonTextOn { 0xff202020 };
inline const juce::Colour sliderOutline { 0xff232323 };
inline constexpr float outlineLightening = 1.0f / 1.15f;
inline constexpr float buttonBodyShade = 1.0f / 1.05f;

// Opaque rotary knob on the panel colour, its arc in the accent.
void styleRotaryKnob (juce::Slider& knob, juce::Colour panel, juce::Colour accent);

// Opaque vertical slider on the panel colour, track and thumb in the accent.
void styleVerticalSlider (juce::Slider& slider, juce::Colour panel, juce::Colour accent);

// A toggling option button shown in the owner, lit in the accent when on.
void addOptionButton (juce::Component& owner, juce::TextButton& button, const juce::String& name,
                      const juce::String& tooltip, juce::LookAndFeel& look, juce::Colour body, juce::Colour accent);
} // namespace mbfx::gui::sourceparts
