#pragma once

#include "gui/toolkit/PanelBase.h"

namespace mbfx::gui
{

// The crossover section under the bands; its knobs and read-outs are not built yet.
class CrossoverPanel : public PanelBase
{
public:
    CrossoverPanel() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrossoverPanel)
};

} // namespace mbfx::gui
