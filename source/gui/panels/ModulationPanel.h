#pragma once

#include "gui/toolkit/PanelBase.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include "gui/toolkit/SignalView.h"

namespace mbfx::gui
{

// The modulation section; holds the signal view it will show. Its panels are not built yet.
class ModulationPanel : public PanelBase
{
public:
    ModulationPanel (juce::AudioProcessorValueTreeState& tree, SignalView& view) : parameters (tree), signalView (view) {}

private:
    juce::AudioProcessorValueTreeState& parameters;
    SignalView& signalView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationPanel)
};

} // namespace mbfx::gui
