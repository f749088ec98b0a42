#pragma once

#include "gui/panels/unit/ModSlotKnob.h"
#include "gui/toolkit/Knob.h"

#include <array>

namespace mbfx::gui
{
// The values of a knob column or of the mix as unit presets keep them: the knob (or mix)
// value, then depth and source of slot 1, then of slot 2.
using KnobValues = std::array<double, 5>;

// One knob column of an effect unit: the unit's knob for that position and its two
// modulation slots side by side below it. Its value operations serve the unit panel's type
// change, "C", "R" and unit presets; each value is set with a synchronous change
// notification, so the bindings write the parameters before the operation returns. Message
// thread only.
class UnitKnobPanel : public PanelBase
{
public:
    UnitKnobPanel();
    ~UnitKnobPanel() override;

    // Knob `knob` (0..3) of a unit: "knob" + (knob + 1) and its slots' IDs.
    void attachToParameters (juce::AudioProcessorValueTreeState& tree, int band, int unit, int knob);

    // The type's knob label, which picks the knob's value text and centre snap.
    void setKnobName (const juce::String& name);
    void setAccentColour (juce::Colour colour);

    // On: the knob shows its value while dragged and on hover, inside this panel's parent
    // (nothing changes without a parent). Off: no value popup.
    void setValuePopup (bool on);
    void setSyncFlag (bool on);

    KnobValues getValues() const;
    void setValues (const KnobValues& values);

    // Knob := value, both slots cleared (depth 0.5, no source).
    void initValues (double knobValue);

    // which 0: the knob; 1, 2: the depth of that slot, only while it has a source.
    void setKnobOrAssignedDepth (int which, double value);

    Knob& getKnob() { return knob; }
    ModSlotKnob& getSlot (int slot) { return slots[(size_t) slot]; }

    struct Layout
    {
        juce::Rectangle<int> knob;
        juce::Array<juce::Rectangle<int>> slots; // only those with an area
    };
    const Layout& getLayout() const { return layout; }

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    juce::SharedResourcePointer<UnitKnobLook> knobLook;
    Layout layout;
    Knob knob;
    std::array<ModSlotKnob, 2> slots;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> knobBinding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitKnobPanel)
};

// Sets both values of a slot from KnobValues entries and refreshes its look; depths pass
// through single precision, as unit presets store them.
void setSlotValues (ModSlotKnob& slot, double depth, double source);
}
