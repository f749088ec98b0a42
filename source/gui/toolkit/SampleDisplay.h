#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "core/SampleSink.h"

namespace mbfx::gui
{

// Display base of the level meters and the modulation trace: producers push blocks under the
// buffer lock, a time-slice thread digests them, a repaint timer draws.
class SampleDisplay : public juce::Component,
                      public juce::TimeSliceClient,
                      public juce::Timer,
                      public core::SampleSink
{
public:
    static constexpr int defaultCapacity = 512;
    static constexpr int repaintIntervalMs = 30;

    // startRepaintTimer: whether the repaint timer runs from construction on; otherwise the
    // owner starts it.
    explicit SampleDisplay (bool startRepaintTimer = true);
    ~SampleDisplay() override;

    virtual void processNewData() = 0;
    virtual void pushBuffer (const float* const* channels, int numSamples, int numChannels);
    void pushSamples (const float* data, int numSamples) override;
    virtual void fillWith (float value);

    int useTimeSlice() override;
    void timerCallback() override {}

    int getValidCount() const;
    bool hasNewData() const { return newData.load(); }

protected:
    juce::CriticalSection bufferLock;
    std::atomic<bool> busy { false };
    std::atomic<bool> newData { true };
    int timeSliceIntervalMs = 5;
    int capacity = defaultCapacity;
    int validCount = defaultCapacity;
    juce::AudioBuffer<float> sampleBuffer { 1, defaultCapacity };
};

} // namespace mbfx::gui
