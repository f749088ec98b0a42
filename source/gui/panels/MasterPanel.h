#pragma once

#include "gui/toolkit/LevelMeter.h"
#include "gui/toolkit/PanelBase.h"

namespace mbfx::gui
{

// The master section: holds the output meters and the master strip's lock flag; its controls
// are not built yet. Message thread only.
class MasterPanel : public PanelBase
{
public:
    MasterPanel (LevelMeter& outputLeft, LevelMeter& outputRight, bool locked)
        : leftMeter (outputLeft), rightMeter (outputRight), lockFlag (locked)
    {
    }

    bool isLocked() const { return lockFlag; }

private:
    LevelMeter& leftMeter;
    LevelMeter& rightMeter;
    const bool lockFlag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterPanel)
};

} // namespace mbfx::gui
