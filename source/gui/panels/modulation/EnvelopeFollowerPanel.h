#pragma once

#include "gui/panels/modulation/ModulationSourceParts.h"
#include "gui/toolkit/ButtonLooks.h"
#include "gui/toolkit/Knob.h"
#include "gui/toolkit/KnobLooks.h"
#include "gui/toolkit/LabelLooks.h"
#include "gui/toolkit/PanelBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace mbfx::gui
{
// The settings panel of one envelope follower, a tab of the modulation section: the HP, LP,
// Atk, Rel, Gain and Smth knobs, the vertical Amp and Delay sliders with their captions and
// the Phi (invert) and SC (side-chain) buttons. Both sliders carry the component name "Amp",
// so both show the Amp value text. Built unbound; attachToUnit binds it to one follower's
// "env_unit<n>_" parameters. Message thread only.
class EnvelopeFollowerPanel : public PanelBase
{
public:
    enum KnobIndex
    {
        highpassKnob,
        lowpassKnob,
        attackKnob,
        releaseKnob,
        gainKnob,
        smoothKnob,
        ampSlider,
        delaySlider,
        numKnobs
    };
    enum ButtonIndex
    {
        invertButton,
        sideChainButton,
        numButtons
    };
    static constexpr int numRotaryKnobs = 6;

    explicit EnvelopeFollowerPanel (int unitNumber = 0);
    ~EnvelopeFollowerPanel() override;

    // Binds the controls to envelope follower unit + 1; an ID the tree lacks stays unbound.
    void attachToUnit (juce::AudioProcessorValueTreeState& tree, int unit);

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // The rectangles of the last layout.
    struct Layout
    {
        juce::Rectangle<float> outer, inner;
        juce::Rectangle<int> knobs[numRotaryKnobs];
        juce::Rectangle<int> buttons[numButtons];
        juce::Rectangle<int> delay, amp, delayCaption, ampCaption;
    };
    const Layout& getLayout() const { return layout; }

    Knob& getKnob (int i) { return knobs[(size_t) i]; }
    juce::TextButton& getButton (int i) { return buttons[(size_t) i]; }
    juce::Label& getAmpCaption() { return ampCaption; }
    juce::Label& getDelayCaption() { return delayCaption; }

private:
    void setUpCaption (juce::Label& caption, const juce::String& text);

    // Looks first: they outlive every control that uses them.
    juce::SharedResourcePointer<UnitKnobLook> knobLook;
    juce::SharedResourcePointer<LfoOptionButtonLook> buttonLook;
    juce::SharedResourcePointer<MixSliderLook> sliderLook;
    juce::SharedResourcePointer<SliderLabelLook> captionLook;

    Layout layout;
    std::array<Knob, numKnobs> knobs;
    std::array<juce::TextButton, numButtons> buttons;
    juce::Label ampCaption, delayCaption;

    sourceparts::Bindings bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeFollowerPanel)
};
}
