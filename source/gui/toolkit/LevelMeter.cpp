#include "gui/toolkit/LevelMeter.h"

void VoMeter::processNewData()
{
    level = validCount > 0 ? sampleBuffer.getMagnitude (0, 0, validCount) : 0.0f;
}

void VoMeter::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
