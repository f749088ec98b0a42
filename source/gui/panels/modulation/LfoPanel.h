#pragma once

#include "gui/panels/modulation/LfoWaveformButton.h"
#include "gui/panels/modulation/ModulationSourceParts.h"
#include "gui/toolkit/ButtonLooks.h"
#include "gui/toolkit/Knob.h"
#include "gui/toolkit/KnobLooks.h"
#include "gui/toolkit/LabelLooks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace mbfx::gui
{
// The settings panel of one LFO, a tab of the modulation section: the waveform chooser, the
// Rate, Phase, Offset and Jitter knobs, the Sync, Phi, Exp and Sat option buttons, the
// vertical Width slider with its caption and the smoothing control. Built unbound;
// attachToUnit binds it to one LFO's "lfo_unit<n>_" parameters. Sync also switches the Rate
// knob's value text to note lengths. Message thread only.
class LfoPanel : public PanelBase
{
public:
    enum KnobIndex
    {
        rateKnob,
        phaseKnob,
        offsetKnob,
        jitterKnob,
        widthSlider,
        smoothingKnob,
        numKnobs
    };
    enum ButtonIndex
    {
        syncButton,
        invertButton,
        squareButton,
        saturateButton,
        numButtons
    };
    static constexpr int numRotaryKnobs = 4;
    static constexpr int valuePopupHoverMs = 2000;

    explicit LfoPanel (int unitNumber = 0);
    ~LfoPanel() override;

    // Binds the controls to LFO unit + 1; an ID the tree lacks stays unbound.
    void attachToUnit (juce::AudioProcessorValueTreeState& tree, int unit);

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // The rectangles of the last layout.
    struct Layout
    {
        juce::Rectangle<float> outer, inner;
        juce::Rectangle<int> waveform, knobArea, width, widthCaption, smoothing;
        juce::Rectangle<int> knobs[numRotaryKnobs];
        juce::Rectangle<int> buttons[numButtons];
    };
    const Layout& getLayout() const { return layout; }

    LfoWaveformButton& getWaveformChooser() { return waveformChooser; }
    Knob& getKnob (int i) { return knobs[(size_t) i]; }
    juce::TextButton& getButton (int i) { return buttons[(size_t) i]; }
    juce::Label& getWidthCaption() { return widthCaption; }

private:
    void setUpRotaryKnob (Knob& knob, const juce::String& name, const juce::String& tooltip);

    // Looks first: they outlive every control that uses them.
    juce::SharedResourcePointer<UnitKnobLook> knobLook;
    juce::SharedResourcePointer<LfoOptionButtonLook> buttonLook;
    juce::SharedResourcePointer<MixSliderLook> widthLook;
    juce::SharedResourcePointer<SliderLabelLook> captionLook;
    juce::SharedResourcePointer<SmoothingSliderLook> smoothingLook;

    Layout layout;
    LfoWaveformButton waveformChooser;
    std::array<Knob, numKnobs> knobs;
    std::array<juce::TextButton, numButtons> buttons;
    juce::Label widthCaption;

    sourceparts::Bindings bindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoPanel)
};
}
