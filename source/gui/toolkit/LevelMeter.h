#pragma once

#include "gui/toolkit/SampleDisplay.h"

namespace mbfx::gui
{

// Segmented level meter of one channel. Holds the peak of the last digested block.
class LevelMeter : public SampleDisplay
{
public:
    LevelMeter() = default;

    void processNewData() override;
    void paint (juce::Graphics& g) override;

    float getLevel() const { return level.load(); }

private:
    std::atomic<float> level { 0.0f };
};

} // namespace mbfx::gui
