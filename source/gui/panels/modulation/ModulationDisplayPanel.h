#pragma once

#include "gui/toolkit/OnScreenWatch.h"
#include "gui/toolkit/PanelBase.h"
#include "gui/toolkit/SignalView.h"
#include "gui/toolkit/SliceThread.h"

namespace mbfx::gui
{

// The framed panel in which the processor's signal view is shown while the editor is open. It
// owns "Mod Disp Thread", with which the view is registered, and switches the view's capture
// on 500 ms after it is built and off when it goes; the view and its trace stay with the
// processor. The thread and the capture run only while the panel's window is on screen (a
// host may build the editor long before it shows it, or hide it without closing it): they
// start, the capture again after 500 ms, when the window comes on screen and stop when it
// leaves. The thread reaches the view through its link (SliceClientLink), as it may finish a
// turn after the panel has gone. Message thread only.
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

    juce::TimeSliceThread& getThread() { return thread.getThread(); }
    bool isRunning() const { return running; }

private:
    void setRunning (bool shouldRun);

    Layout layout;
    SignalView& signalView;
    SliceThread thread { "Mod Disp Thread", juce::Thread::Priority::highest, stopTimeoutMs };
    bool running = false;
    OnScreenWatch onScreen { *this, [this] (bool shown) { setRunning (shown); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationDisplayPanel)
};

} // namespace mbfx::gui
