#pragma once

#include "gui/toolkit/IconButtonLooks.h"
#include "gui/toolkit/Knob.h"
#include "gui/toolkit/KnobLooks.h"
#include "gui/toolkit/LabelLooks.h"
#include "gui/toolkit/PanelBase.h"

namespace mbfx::gui
{

// The master section's three-band equaliser: a "Power" switch and a frequency and a gain knob
// under each of the band labels "low", "mid" and "high". The plug-in has no equaliser
// parameters, so the panel is bound to nothing: its knob values and power state live only here
// and reach neither the state nor the sound. The power switch enables the six knobs; they start
// disabled. The master panel keeps it at zero size. Message thread only.
class EqualiserPanel : public PanelBase
{
public:
    static constexpr int numKnobs = 6; // low frequency, low gain, mid ..., high ...
    static constexpr int numLabels = 3;

    EqualiserPanel();

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // The rectangles of the last layout.
    struct Layout
    {
        juce::Rectangle<float> background, inner;
        juce::Rectangle<int> knobs[numKnobs];
        juce::Rectangle<int> labels[numLabels];
        juce::Rectangle<int> power;
    };
    const Layout& getLayout() const { return layout; }

    juce::TextButton& getPowerButton() { return powerButton; }
    Knob& getKnob (int i) { return knobs[i]; }
    juce::Label& getLabel (int i) { return labels[i]; }

private:
    void updateKnobsEnabled();

    // Looks first: they outlive every control that uses them.
    juce::SharedResourcePointer<PowerButtonLook> powerLook;
    juce::SharedResourcePointer<EqKnobLook> knobLook;
    juce::SharedResourcePointer<EqLabelLook> labelLook;

    Layout layout;

    juce::TextButton powerButton;
    Knob knobs[numKnobs];
    juce::Label labels[numLabels];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqualiserPanel)
};

} // namespace mbfx::gui
