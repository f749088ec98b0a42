/*
 * Stores the band index, the meter references, the view position and the lock flag, and creates
 * the band's unit list.
 */
#include "gui/panels/BandPanel.h"

namespace mbfx::gui
{

BandPanel::BandPanel (int band, juce::AudioProcessorValueTreeState& tree, LevelMeter& meterLeft, LevelMeter& meterRight,
                      const juce::String& orderText, const juce::String& hideStateText, double viewPosition, bool locked)
    : bandIndex (band),
      leftMeter (meterLeft),
      rightMeter (meterRight),
      storedViewPosition (viewPosition),
      lockFlag (locked),
      unitList (std::make_unique<UnitList> (band, tree, orderText, hideStateText))
{
    // The list is added as a child but left hidden until something makes it visible.
    addChildComponent (*unitList);
}

} // namespace mbfx::gui
