#pragma once

#include "gui/toolkit/StereoLevelMeter.h"

namespace mbfx::gui
{

// The master section: on its rounded background, the output level meters where the master
// control strip keeps them, and the strip's lock flag. The strip's knobs, buttons and title are
// not built yet. Message thread only.
class MasterPanel : public PanelBase
{
public:
    MasterPanel (LevelMeter& outputLeft, LevelMeter& outputRight, bool locked);

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // The rectangles of the last layout; the meter rectangle is the strip's, in this panel.
    struct Layout
    {
        juce::Rectangle<float> background, frame;
        juce::Rectangle<int> control, meter;
    };
    const Layout& getLayout() const { return layout; }

    bool isLocked() const { return lockFlag; }
    StereoLevelMeter& getMeterUnit() { return meterUnit; }

private:
    Layout layout;
    const bool lockFlag;
    StereoLevelMeter meterUnit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterPanel)
};

} // namespace mbfx::gui
