#pragma once

#include "gui/toolkit/ColourScheme.h"
#include "gui/toolkit/SampleDisplay.h"
#include "core/TimerStartRequest.h"
#include "core/MessageThreadMark.h"

namespace mbfx::gui
{

// Sweeping trace of the selected modulation signal: every 128th sample of the fed channel
// becomes a point, 1024 points cross the plot from left to right, then the trace starts again
// at the left edge. The processor owns the view; the display panel shows it while the editor
// is open.
//
// Threads: the engine feeds it on the audio thread (pushSamples) and "Mod Disp Thread" digests
// once (useTimeSlice); both pick points under viewLock, which guards the block, the pending
// points and the hand-over batch. Points reach the message thread by swapping preallocated
// lists, so a feed never allocates. A feed off the message thread does not start the repaint
// timer (that takes the framework's timer lock): it raises a request that the owner's
// message-thread service carries out through startRequestedTimers(). The capture and paused
// flags are atomics; the layout, the trace, the colours and painting belong to the message
// thread.
class SignalView : public SampleDisplay
{
public:
    static constexpr int decimationStep = 128;
    static constexpr int maxPendingPoints = 256;
    static constexpr int handOverThreshold = 16;
    static constexpr int pointsPerSweep = 1024;
    static constexpr float xStep = 1.0f / (float) pointsPerSweep; // of the plot width per point
    static constexpr int initialPoints = 512;
    static constexpr int firstRepaintMs = 10;
    static constexpr int pointsReadyRepaintMs = 1;
    static constexpr float plotInsetPerHeight = 0.1f;
    static constexpr float thicknessPerPlotHeight = 0.035f;
    static constexpr float minThickness = 1.0f, maxThickness = 4.5f;
    static constexpr float cornerRadius = 8.0f;
    static constexpr juce::uint8 gradientEndAlpha = 5;
    static constexpr float gradientCentreBrightening = 0.9f;
    static constexpr float backgroundBrightening = 0.08f;
    static constexpr int lfoColourEntry = 15;
    static constexpr int backgroundColourEntry = 4;

    SignalView();
    ~SignalView() override;

    // Engine side (core::SampleSink). prepare runs from the engine's prepare; pushSamples and
    // isCaptureEnabled on the audio thread. A feed longer than the prepared block is cut to it.
    void prepare (int maximumBlockSize) override;
    void pushSamples (const float* samples, int count) override;
    bool isCaptureEnabled() const override { return captureEnabled.load(); }

    // "Mod Disp Thread": picks points from what was fed before the thread started, once.
    int useTimeSlice() override;
    void processNewData() override;

    // Message thread. Switching capture off also drops the digest still waiting.
    void setCaptureEnabled (bool enabled);
    void setTraceColour (juce::Colour colour);
    juce::Colour getTraceColour() const { return traceColour; }

    // Message thread: starts the repaint timer that a feed on another thread asked for.
    void startRequestedTimers();

    void timerCallback() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // What the layout, the trace and the hand-over hold (for tests and the snapshot tool).
    juce::Rectangle<float> getPlotArea() const { return plotArea; }
    float getLineThickness() const { return lineThickness; }
    const juce::Path& getTrace() const { return trace; }
    int getPointIndex() const { return pointIndex; }
    bool isTraceReady() const { return ready; }
    bool isRepaintRequested() const { return repaintRequest.isPending(); }
    int getNumPendingPoints() const;
    juce::Array<float> getHandOverBatch() const;

private:
    void decimate(); // the caller holds viewLock
    void requestRepaint();
    void rebuildPath();
    void makeGradient();

    juce::SharedResourcePointer<ColourScheme> colourScheme;

    juce::Rectangle<int> viewBounds;
    juce::Rectangle<float> viewBoundsF, plotArea;

    // The pending points and the batch swap storage at each hand-over; the third list is where
    // the repaint timer takes the batch to. All three hold room for the initial 512 points,
    // more than the pending cap, so no add ever grows one.
    juce::Array<float> pendingPoints, handOverBatch, takenPoints;

    juce::AudioBuffer<float> block;
    int blockPosition = 0;
    int blockLength = 0;
    int pointIndex = 0;

    juce::Path trace;
    bool traceStarted = false; // the trace holds a point of the current sweep
    float lineThickness = 1.0f;
    std::atomic<bool> paused { false };
    juce::ColourGradient gradient;
    juce::Colour traceColour;

    juce::CriticalSection viewLock;
    std::atomic<bool> captureEnabled { false };
    bool ready = false; // set once a trace has been built
    core::TimerStartRequest repaintRequest;
    core::MessageThreadMark messageThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignalView)
};

} // namespace mbfx::gui
