#pragma once

#include "gui/toolkit/SampleDisplay.h"

namespace mbfx::gui
{

// Trace of the selected modulation signal. The engine feeds it on the audio thread; it keeps
// every 128th sample as a point for the repaint timer.
class SignalView : public SampleDisplay
{
public:
    static constexpr int decimationStep = 128;
    static constexpr int maxPendingPoints = 256;
    static constexpr int handOverThreshold = 16;

    SignalView();
    ~SignalView() override;

    void prepare (int maximumBlockSize) override;
    void pushSamples (const float* samples, int count) override;
    void processNewData() override { decimate(); }
    void decimate();

    void setCaptureEnabled (bool enabled);
    bool isCaptureEnabled() const override { return captureEnabled.load(); }

    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    // The colour of the selected source's group (message thread).
    void setTraceColour (juce::Colour colour) { traceColour = colour; }
    juce::Colour getTraceColour() const { return traceColour; }

    // Takes the points handed over since the last call (message thread).
    juce::Array<float> takeHandOverBatch();

    juce::CriticalSection viewLock;
    juce::AudioBuffer<float> block;

private:
    juce::Array<float> pendingPoints;
    juce::Array<float> handOverBatch;
    int blockPosition = 0;
    int blockLength = 0;
    bool paused = false;
    juce::Colour traceColour;
    std::atomic<bool> captureEnabled { false };
    std::atomic<bool> restartTimerRequested { false };
};

} // namespace mbfx::gui
