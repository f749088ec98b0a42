/*
 * Lays out two processor-owned meters side by side, and runs the meter thread and the meters'
 * repaint timers only while the OnScreenWatch reports the panel shown. setRunning is the single
 * switch. The destructor forces it off, so the thread is stopped before the meters are let go.
 */
#include "gui/toolkit/StereoLevelMeter.h"

namespace mbfx::gui
{
namespace
{
    const juce::Colour kGreen { 0xff00a968 }, kYellow { 0xfffff352 }, kRed { 0xffea5549 };
    constexpr float kRightMeterStart = 0.53f;
}

StereoLevelMeter::StereoLevelMeter (LevelMeter& left, LevelMeter& right)
    : leftMeter (left), rightMeter (right)
{
    for (auto* meter : { &leftMeter, &rightMeter })
    {
        addAndMakeVisible (*meter);
        meter->setOpaque (true);
        meter->setInterceptsMouseClicks (false, false);
    }

    for (auto* meter : { &leftMeter, &rightMeter })
        meter->setSegmentColours (kGreen, kYellow, kRed);

    setOpaque (true);
}

StereoLevelMeter::~StereoLevelMeter()
{
    setRunning (false);
}

void StereoLevelMeter::setRunning (bool shouldRun)
{
    // Repeated calls with the same state do nothing, so the clients are never registered twice.
    if (shouldRun == running)
        return;
    running = shouldRun;

    if (shouldRun)
    {
        gate = std::make_shared<OnScreenWatch::ThreadGate> (onScreen);
        thread.start ({ gate, leftMeter.getSliceClient(), rightMeter.getSliceClient() });
        for (auto* meter : { &leftMeter, &rightMeter })
            meter->startTimer (LevelMeter::repaintIntervalMs);
        return;
    }

    thread.stop();
    for (auto* meter : { &leftMeter, &rightMeter })
        meter->stopTimer();
}

void StereoLevelMeter::paint (juce::Graphics& g)
{
    g.fillAll ((*colourScheme)[2].darker (0.2f));
}

void StereoLevelMeter::resized()
{
    const auto area = juce::Rectangle<int> (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2));
    const int w = area.getWidth();
    // Both meters are w - offset wide, which leaves a gap: w = 100 gives offset 53, the left meter
    // from x 1 to 48 and the right from 54 to 101.
    const int offset = (int) ((float) w * kRightMeterStart);

    leftArea = { 1, 1, w - offset, area.getHeight() };
    rightArea = { 1 + offset, 1, w - offset, area.getHeight() };

    leftMeter.setBounds (leftArea);
    rightMeter.setBounds (rightArea);
}
}
