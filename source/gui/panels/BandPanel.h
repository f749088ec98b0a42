#pragma once

#include "gui/panels/UnitList.h"
#include "gui/toolkit/LevelMeter.h"

namespace mbfx::gui
{

// The panel of one band (0 low, 1 mid, 2 high): holds the band's effect-unit list and what its
// control strip starts from (meters, lock flag, stored view position). The strip and the
// list's viewport are not built yet. Message thread only.
class BandPanel : public PanelBase
{
public:
    BandPanel (int band, juce::AudioProcessorValueTreeState& tree, LevelMeter& meterLeft, LevelMeter& meterRight,
               const juce::String& orderText, const juce::String& hideStateText, double viewPosition, bool locked);

    UnitList* getUnitList() const { return unitList.get(); }
    int getBandIndex() const { return bandIndex; }
    bool isLocked() const { return lockFlag; }

private:
    const int bandIndex;
    LevelMeter& leftMeter;
    LevelMeter& rightMeter;
    const double storedViewPosition;
    const bool lockFlag;
    std::unique_ptr<UnitList> unitList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandPanel)
};

} // namespace mbfx::gui
