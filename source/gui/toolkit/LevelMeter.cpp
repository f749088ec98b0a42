#include "gui/toolkit/LevelMeter.h"

namespace mbfx::gui
{

void LevelMeter::processNewData()
{
    level = validCount > 0 ? sampleBuffer.getMagnitude (0, 0, validCount) : 0.0f;
}

void LevelMeter::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

} // namespace mbfx::gui
