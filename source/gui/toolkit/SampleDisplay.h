#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "core/SampleSink.h"
#include "gui/toolkit/SliceThread.h"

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

    // What a time-slice thread registers for this display: a client of the display's link, new
    // at each call, which the thread may hold after the display has gone.
    std::shared_ptr<juce::TimeSliceClient> getSliceClient() const { return SliceClientLink::makeClient (sliceLink); }

protected:
    // The most derived display calls this first in its destructor, so that a turn under way
    // ends before any of its members go and no turn comes after.
    void cutSliceLink() { sliceLink->cut(); }

    juce::CriticalSection bufferLock;
    std::atomic<bool> busy { false };
    std::atomic<bool> newData { true };
    int timeSliceIntervalMs = 5;
    int capacity = defaultCapacity;
    int validCount = defaultCapacity;
    juce::AudioBuffer<float> sampleBuffer { 1, defaultCapacity };

private:
    const std::shared_ptr<SliceClientLink> sliceLink = std::make_shared<SliceClientLink> (*this);
};

} // namespace mbfx::gui
