#pragma once

#include "gui/panels/unit/UnitKnobPanel.h"
#include "gui/toolkit/LabelLooks.h"

namespace mbfx::gui
{
// The dry/wet mix of an effect unit: the caption "Mix" on top, a vertical slider and two
// modulation slots at the bottom corners (knob number 5 in their IDs). Offers the knob
// column's value operations for the mix. Message thread only.
class MixSlider : public PanelBase
{
public:
    MixSlider();
    ~MixSlider() override;

    // The unit's "slider" and its slots "moddep5<s>" and "modsrc5<s>".
    void attachToParameters (juce::AudioProcessorValueTreeState& tree, int band, int unit);

    // Track and thumb.
    void setAccentColour (juce::Colour colour);

    KnobValues getValues() const;
    void setValues (const KnobValues& values);
    void initValues (double mixValue);
    void setSliderOrAssignedDepth (int which, double value);

    juce::Slider& getSlider() { return slider; }
    ModSlotKnob& getSlot (int slot) { return slots[(size_t) slot]; }
    juce::Label& getCaption() { return caption; }

    struct Layout
    {
        juce::Rectangle<int> slider, caption;
        juce::Array<juce::Rectangle<int>> slots; // only those with an area
    };
    const Layout& getLayout() const { return layout; }

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    static constexpr int mixKnobIndex = 4;

    juce::SharedResourcePointer<MixSliderLook> sliderLook;
    juce::SharedResourcePointer<SliderLabelLook> captionLook;
    Layout layout;
    juce::Slider slider;
    std::array<ModSlotKnob, 2> slots;
    juce::Label caption;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> sliderBinding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixSlider)
};
}
