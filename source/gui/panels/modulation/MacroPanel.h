#pragma once

#include "gui/toolkit/Knob.h"
#include "gui/toolkit/KnobLooks.h"
#include "gui/toolkit/PanelBase.h"

#include <array>

namespace mbfx::gui
{
// The four macro knobs "Macro1" .. "Macro4", shown by the modulation section in place of the
// signal display while its "Macro" button is on. No parameter carries a macro value: the
// knobs turn, and their values go nowhere. Message thread only.
class MacroPanel : public PanelBase
{
public:
    static constexpr int numMacros = 4;

    MacroPanel();

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // The rectangles of the last layout.
    struct Layout
    {
        juce::Rectangle<float> outer, inner;
        juce::Rectangle<int> knobs[numMacros];
    };
    const Layout& getLayout() const { return layout; }

    Knob& getKnob (int i) { return knobs[(size_t) i]; }

private:
    juce::SharedResourcePointer<MacroKnobLook> knobLook;

    Layout layout;
    std::array<Knob, numMacros> knobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroPanel)
};
}
