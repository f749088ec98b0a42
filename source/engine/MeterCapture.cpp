/*
 * Carries a block from the audio thread to the meter sinks: capture copies it in and publishes it,
 * and push later sends it to each sink, under the lock prepare takes to resize.
 */
#include "engine/MeterCapture.h"

namespace mbfx::engine
{

MeterCapture::MeterCapture (std::initializer_list<core::SampleSink*> meterSinks)
{
    jassert (meterSinks.size() <= (size_t) maxSinks);
    // Sinks past maxSinks are dropped when the assertion does not stop construction.
    for (auto* sink : meterSinks)
        if (numSinks < maxSinks)
            sinks[numSinks++] = sink;
}

void MeterCapture::prepare (int numChannels, int maxBlockSize)
{
    const juce::ScopedLock sl (resizeLock);
    buffer.setSize (numChannels, maxBlockSize);
    buffer.clear();
    length = 0;
}

void MeterCapture::capture (const float* const* channels, int numChannels, int numSamples)
{
    // A block that cannot be written now is skipped rather than waited for.
    if (! handOff.beginWrite())
        return;

    length = numSamples;
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.copyFrom (ch, 0, channels[ch], numSamples);
    handOff.publish();
}

void MeterCapture::push()
{
    const juce::ScopedLock sl (resizeLock);
    if (! handOff.beginRead())
        return;

    const int numChannels = buffer.getNumChannels();
    const int numSamples = juce::jmin (length.load(), buffer.getNumSamples());
    for (int k = 0; k < numSinks; ++k)
    {
        // Fewer channels than sinks pair the sinks: with 3 channels and 6 sinks, sinks 4 and 5
        // both show channel 2.
        const int channel = numChannels >= numSinks ? k : k / 2;
        if (sinks[k] != nullptr && channel < numChannels)
            sinks[k]->pushSamples (buffer.getReadPointer (channel), numSamples);
    }

    handOff.finishRead();
}

} // namespace mbfx::engine
