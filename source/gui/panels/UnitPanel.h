#pragma once

#include "gui/toolkit/PanelBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace mbfx::gui
{

// The panel of one effect unit of a band. Holds what its unit list and the main panel use: the
// collapse arrow (a toggle whose on state means collapsed) and the loading flag, set while a
// load is under way so that the unit takes the loaded values instead of resetting them. Its
// controls are not built yet. Message thread only.
class UnitPanel : public PanelBase
{
public:
    UnitPanel (juce::AudioProcessorValueTreeState& tree, int band, int unit);

    void setLoadingFlag (bool loading) { loadingFlag = loading; }
    bool isLoading() const { return loadingFlag; }

    bool isCollapsed() const { return collapseArrow.getToggleState(); }

    juce::ToggleButton collapseArrow;

private:
    juce::AudioProcessorValueTreeState& parameters;
    const int bandIndex, unitIndex;
    bool loadingFlag = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitPanel)
};

} // namespace mbfx::gui
