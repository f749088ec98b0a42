#pragma once

#include "gui/toolkit/LevelMeter.h"
#include "gui/toolkit/OnScreenWatch.h"
#include "gui/toolkit/PanelBase.h"
#include "gui/toolkit/SliceThread.h"

namespace mbfx::gui
{
// A left and a right LevelMeter side by side, and the "Meter Thread" that digests what both
// are fed. The meters belong to the processor and outlive the pair; the pair takes them as
// children for as long as it exists. The thread and the meters' repaint timers run only
// while the pair's window is on screen (a host may build the editor long before it shows
// it, or hide it without closing it). The thread reaches the meters through their links
// (SliceClientLink), as it may finish a turn after the pair has gone. Message thread only.
class StereoLevelMeter : public PanelBase
{
public:
    static constexpr int stopTimeoutMs = 1000;

    StereoLevelMeter (LevelMeter& left, LevelMeter& right);
    ~StereoLevelMeter() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TimeSliceThread& getThread() { return thread.getThread(); }
    bool isRunning() const { return running; }
    // The gate of the current (or last) start.
    const OnScreenWatch::ThreadGate& getGate() const { return *gate; }

private:
    void setRunning (bool shouldRun);

    juce::Rectangle<int> leftArea, rightArea;
    LevelMeter& leftMeter;
    LevelMeter& rightMeter;
    SliceThread thread { "Meter Thread", juce::Thread::Priority::background, stopTimeoutMs };
    bool running = false;
    std::shared_ptr<OnScreenWatch::ThreadGate> gate;
    OnScreenWatch onScreen { *this, [this] (bool shown) { setRunning (shown); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoLevelMeter)
};
}
