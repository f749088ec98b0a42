#pragma once

#include "gui/toolkit/LevelMeter.h"
#include "gui/toolkit/PanelBase.h"

namespace mbfx::gui
{
    // A left and a right LevelMeter side by side, and the "Meter Thread" that digests what both
    // are fed. The meters belong to the processor and outlive the pair; the pair takes them as
    // children and as clients of its thread for as long as it exists. Message thread only.
    class StereoLevelMeter : public PanelBase
    {
    public:
        static constexpr int stopTimeoutMs = 1000;

        StereoLevelMeter (LevelMeter& left, LevelMeter& right);
        ~StereoLevelMeter() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::TimeSliceThread& getThread() { return thread; }

    private:
        juce::Rectangle<int> leftArea, rightArea;
        LevelMeter& leftMeter;
        LevelMeter& rightMeter;
        juce::TimeSliceThread thread { "Meter Thread" };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoLevelMeter)
    };
}
