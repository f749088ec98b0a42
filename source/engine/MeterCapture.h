#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <initializer_list>

#include "core/CaptureHandOff.h"
#include "core/SampleSink.h"

namespace mbfx::engine
{

// Carries the last block of a few channels from the audio thread to level meters on the
// message thread. The audio thread only copies the block in and publishes it; the owner's timer,
// which runs every pushIntervalMs on the message thread while blocks come (core::ServiceWake),
// calls push, which hands a block published since the last push to the meters. Neither side waits for the other:
// a block that ends while the meters read is not captured (core::CaptureHandOff). prepare's
// resize and push share a lock that the audio thread never takes.
class MeterCapture
{
public:
    static constexpr int maxSinks = 6;
    static constexpr int pushIntervalMs = 1;

    // Sink k shows channel k. A capture with fewer channels than sinks shows channel k / 2 on
    // sink k: a mono band on both meters of its pair. Null sinks are skipped.
    explicit MeterCapture (std::initializer_list<core::SampleSink*> sinks);

    // Host thread, no block running.
    void prepare (int numChannels, int maxBlockSize);

    // Audio thread: numSamples of each of numChannels channels, within the prepared sizes.
    void capture (const float* const* channels, int numChannels, int numSamples);

    // Audio thread: capture's work done by the caller, who writes the block straight into the
    // channels returned (as many as prepared, numSamples each) and then calls publish. Null,
    // and nothing to publish, while the capture may not be written.
    float* const* beginDirectCapture (int numSamples) noexcept
    {
        if (! handOff.beginWrite())
            return nullptr;
        length = numSamples;
        return buffer.getArrayOfWritePointers();
    }
    void publish() noexcept { handOff.publish(); }

    // Message thread, from the owner's timer callback; does nothing without a new block.
    void push();

private:
    core::SampleSink* sinks[maxSinks] {};
    int numSinks = 0;

    core::CaptureHandOff handOff;
    std::atomic<int> length { 0 };
    juce::AudioBuffer<float> buffer;
    juce::CriticalSection resizeLock;

    JUCE_DECLARE_NON_COPYABLE (MeterCapture)
};

} // namespace mbfx::engine
