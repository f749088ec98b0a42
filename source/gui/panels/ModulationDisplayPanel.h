#pragma once

#include "gui/toolkit/PanelBase.h"
#include "gui/toolkit/SignalView.h"

namespace mbfx::gui
{

// The framed panel in which the processor's signal view is shown while the editor is open. It
// owns "Mod Disp Thread", with which the view is registered, switches the view's capture on
// 500 ms after it is built and off when it goes; the view and its trace stay with the
// processor. Message thread only.
class ModulationDisplayPanel : public PanelBase
{
public:
    static constexpr int captureDelayMs = 500;
    static constexpr int stopTimeoutMs = 1000;

    explicit ModulationDisplayPanel (SignalView& view);
    ~ModulationDisplayPanel() override;

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // Switches the view's capture on, once.
    void timerCallback() override;

    struct Layout
    {
        juce::Rectangle<float> outer, inner, view;
    };
    const Layout& getLayout() const { return layout; }

    juce::TimeSliceThread& getThread() { return thread; }

private:
    Layout layout;
    SignalView& signalView;
    juce::TimeSliceThread thread { "Mod Disp Thread" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationDisplayPanel)
};

} // namespace mbfx::gui
