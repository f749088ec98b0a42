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
    if (shouldRun == running)
        return;
    running = shouldRun;

    if (shouldRun)
    {
        thread.addTimeSliceClient (&gate, 0);
        for (auto* meter : { &leftMeter, &rightMeter })
        {
            thread.addTimeSliceClient (meter, 0);
            meter->startTimer (LevelMeter::repaintIntervalMs);
        }
        thread.startThread (juce::Thread::Priority::background);
        return;
    }

    // With no client left the thread only sleeps, so the stop never runs into its timeout.
    // Asked first: the gate may hold the thread, and with it the lock the removal waits for.
    thread.signalThreadShouldExit();
    thread.removeAllClients();
    thread.stopThread (stopTimeoutMs);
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
    const int offset = (int) ((float) w * kRightMeterStart);

    leftArea = { 1, 1, w - offset, area.getHeight() };
    rightArea = { 1 + offset, 1, w - offset, area.getHeight() };

    leftMeter.setBounds (leftArea);
    rightMeter.setBounds (rightArea);
}
}
