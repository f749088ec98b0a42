#include "gui/panels/UnitPanel.h"

namespace mbfx::gui
{

UnitPanel::UnitPanel (juce::AudioProcessorValueTreeState& tree, int band, int unit)
    : parameters (tree), bandIndex (band), unitIndex (unit)
{
    collapseArrow.setClickingTogglesState (true);
}

} // namespace mbfx::gui
