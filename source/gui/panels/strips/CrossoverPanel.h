#pragma once

#include "gui/toolkit/KnobLooks.h"
#include "gui/toolkit/LabelLooks.h"
#include "gui/toolkit/PanelBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace mbfx::gui
{

// The crossover strip under the bands: a diagram of the three bands and their two crossing
// points, the "Low/Mid" and "Mid/High" knobs bound to "xover_lowmid" and "xover_midhigh", and
// beside each knob a read-out of its crossover frequency. A read-out follows its knob, also when
// the parameter moves the knob (a load, the host); until its knob first moves it shows its
// initial text. Message thread only.
class CrossoverPanel : public PanelBase
{
public:
    static constexpr int numPoints = 2; // 0 low/mid, 1 mid/high

    CrossoverPanel();

    // Binds knob 0 to "xover_lowmid" and knob 1 to "xover_midhigh"; an ID the tree lacks
    // leaves its knob unbound.
    void attachToParameters (juce::AudioProcessorValueTreeState& tree);

    // Shows knob i's frequency in read-out i: the frequency cut (not rounded) to hundredths,
    // followed by " Hz". Any other index does nothing.
    void updateReadout (int i);

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // The rectangles of the last layout.
    struct Layout
    {
        juce::Rectangle<float> frame;
        juce::Rectangle<int> knobs[numPoints], names[numPoints], readouts[numPoints];
        float strokeThickness = 1.0f;
    };
    const Layout& getLayout() const { return layout; }
    const juce::Path& getDiagram() const { return diagram; }

    juce::Slider& getKnob (int i) { return knobs[i]; }
    juce::Label& getReadout (int i) { return readouts[i]; }
    juce::Label& getName (int i) { return names[i]; }

private:
    void setupKnob (int i, const juce::String& tooltip);
    void setupLabel (juce::Label& label, const juce::String& text);

    // Looks first: they outlive every control that uses them.
    juce::SharedResourcePointer<CrossoverKnobLook> knobLook;
    juce::SharedResourcePointer<CrossoverLabelLook> labelLook;

    Layout layout;

    // The attachments listen to the knobs, so they are declared after them and go first.
    PanelBase::CentreSnapSlider knobs[numPoints];
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> attachments;
    juce::Label readouts[numPoints];
    juce::Label names[numPoints];
    juce::Path diagram;
    juce::PathStrokeType stroke { 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrossoverPanel)
};

} // namespace mbfx::gui
