#pragma once

#include "gui/toolkit/PanelBase.h"

namespace mbfx::gui
{

// The bar with the menus and preset controls. Holds the preset-name value that its display
// follows; the buttons and the display are not built yet. Message thread only.
class TopBar : public PanelBase
{
public:
    TopBar() = default;

    // Makes the bar's preset-name value refer to the processor's.
    void bindPresetName (const juce::Value& processorPresetName) { presetName.referTo (processorPresetName); }

    const juce::Value& getPresetName() const { return presetName; }

private:
    juce::Value presetName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};

} // namespace mbfx::gui
