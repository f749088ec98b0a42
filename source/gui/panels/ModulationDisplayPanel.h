#pragma once

#include "gui/toolkit/PanelBase.h"
#include "gui/toolkit/SignalView.h"

namespace mbfx::gui
{

// The framed panel that shows the modulation signal view while the editor is open. Message
// thread only.
class ModulationDisplayPanel : public PanelBase
{
public:
    explicit ModulationDisplayPanel (SignalView& view);

private:
    SignalView& signalView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationDisplayPanel)
};

} // namespace mbfx::gui
