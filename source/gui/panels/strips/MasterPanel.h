#pragma once

#include "gui/panels/strips/EqualiserPanel.h"
#include "gui/panels/strips/MasterControlsPanel.h"

namespace mbfx::gui
{

// The master section: the master control strip on a rounded background, and the equaliser
// panel, which is a child but is never given a size, so it is not seen. Message thread only.
class MasterPanel : public PanelBase
{
public:
    MasterPanel (LevelMeter& outputLeft, LevelMeter& outputRight, bool locked);

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // The rectangles of the last layout.
    struct Layout
    {
        juce::Rectangle<float> background, frame;
        juce::Rectangle<int> control;
    };
    const Layout& getLayout() const { return layout; }

    MasterControlsPanel& getControls() { return controls; }
    EqualiserPanel& getEqualiser() { return equaliser; }

private:
    Layout layout;
    MasterControlsPanel controls;
    EqualiserPanel equaliser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterPanel)
};

} // namespace mbfx::gui
