#pragma once

namespace mbfx::core
{

// Receiver of the blocks the engine sends out for display: the band level meters and the
// modulation trace. The engine holds sinks, so the signal core needs nothing of the GUI.
// prepare runs from the engine's prepare; isCaptureEnabled and pushSamples on the audio thread.
class SampleSink
{
public:
    virtual ~SampleSink() = default;

    // Sizes the sink for blocks of up to maximumBlockSize samples.
    virtual void prepare (int maximumBlockSize) { (void) maximumBlockSize; }

    // Whether the sink takes blocks at the moment.
    virtual bool isCaptureEnabled() const { return true; }

    // Takes numSamples samples; null samples mean there is nothing to show.
    virtual void pushSamples (const float* samples, int numSamples) = 0;
};

} // namespace mbfx::core
