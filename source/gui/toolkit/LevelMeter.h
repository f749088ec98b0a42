#pragma once

#include "gui/toolkit/SampleDisplay.h"

namespace mbfx::gui
{

// Vertical peak meter of one channel: 16 segments of 3 dB, 10 green, 4 yellow and 2 red from the
// bottom. The digest ("Meter Thread") holds the peak and raises the level every 256 fed samples;
// the 30 ms timer (message thread) turns the level into lit segments and lets it decay; the
// pair that shows the meter runs both while it is on screen. The level is the one value both
// sides write; everything else here belongs to the message thread.
class LevelMeter : public SampleDisplay
{
public:
    static constexpr int totalSteps = 16, redSteps = 2, yellowSteps = 4, greenSteps = 10;
    static constexpr float dBPerStep = 3.0f;
    static constexpr int holdLengthSamples = 256;
    static constexpr float decayPerTick = 0.91f;

    LevelMeter();
    ~LevelMeter() override;

    void processNewData() override;
    void timerCallback() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void moved() override;

    // Lit segment colours, bottom to top; renders the segments again.
    void setSegmentColours (juce::Colour green, juce::Colour yellow, juce::Colour red);
    // Segment separators and outline; renders the segments again.
    void setLineColour (juce::Colour colour);

    float getLevel() const { return level.load(); }
    int getCurrentStep() const { return currentStep; }

private:
    void renderImages();

    int currentStep = 0;
    int previousStep = 0;
    int holdCounter = 0;
    float pendingPeak = 0.0f;
    std::atomic<float> level { 0.0f };
    bool dirty = true;

    juce::Image litImage, darkImage;
    juce::Colour darkColour { 0xff423f3f };
    juce::Colour lineColour { 0xff000000 };
    juce::Colour greenColour { 0xff00a968 }, yellowColour { 0xfffff352 }, redColour { 0xffea5549 };
    int imageWidth = 0, imageHeight = 0;
};

} // namespace mbfx::gui
