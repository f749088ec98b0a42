#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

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

// A source panel's knobs and buttons bound to its unit's parameters. controls[i] names the
// parameter of component i; an ID the tree lacks leaves its component unbound. The attachments
// listen to the components, so the owner releases them (release()) before its components go.
struct Bindings
{
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliders;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttons;

    template<typename Sliders, typename SliderControls, typename Buttons, typename ButtonControls, typename IdOf>
    void attach (juce::AudioProcessorValueTreeState& tree, Sliders& sliderComponents, const SliderControls& sliderControls,
                 Buttons& buttonComponents, const ButtonControls& buttonControls, IdOf idOf)
    {
        bindEach (tree, sliders, sliderComponents, sliderControls, idOf);
        bindEach (tree, buttons, buttonComponents, buttonControls, idOf);
    }

    void release()
    {
        buttons.clear();
        sliders.clear();
    }

private:
    template<typename Attachment, typename Components, typename Controls, typename IdOf>
    static void bindEach (juce::AudioProcessorValueTreeState& tree, juce::OwnedArray<Attachment>& into,
                          Components& components, const Controls& controls, IdOf idOf)
    {
        for (size_t i = 0; i < components.size(); ++i)
            if (const auto id = idOf (controls[i]); tree.getParameter (id) != nullptr)
                into.add (new Attachment (tree, id, components[i]));
    }
};
} // namespace mbfx::gui::sourceparts
