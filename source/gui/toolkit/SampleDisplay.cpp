/*
 * Implements the buffer side of SampleDisplay. Producers write into the one-channel sampleBuffer
 * under bufferLock and raise newData. useTimeSlice, on a time-slice thread, calls processNewData
 * under the same lock when newData is set and busy is not.
 */
#include "gui/toolkit/SampleDisplay.h"

namespace mbfx::gui
{

SampleDisplay::SampleDisplay (bool startRepaintTimer)
{
    // Until the first push, the display holds 512 zero samples marked as new.
    sampleBuffer.clear();
    if (startRepaintTimer)
        startTimer (repaintIntervalMs);
}

SampleDisplay::~SampleDisplay()
{
    cutSliceLink();
    stopTimer();
}

void SampleDisplay::pushSamples (const float* data, int numSamples)
{
    // Clamped to capacity and never grown: 600 samples with a capacity of 512 keep the first 512.
    const int n = juce::jlimit (0, capacity, numSamples);
    const juce::ScopedLock sl (bufferLock);
    if (n > 0 && data != nullptr)
        sampleBuffer.copyFrom (0, 0, data, n);
    validCount = n;
    newData = true;
}

void SampleDisplay::pushBuffer (const float* const* channels, int numSamples, int numChannels)
{
    const juce::ScopedLock sl (bufferLock);
    const int n = juce::jmax (0, numSamples);
    // Only pushBuffer grows the buffer. The new size is then overwritten by the copy or cleared in
    // the multichannel branch.
    if (n > capacity)
    {
        capacity = n;
        sampleBuffer.setSize (1, n);
    }

    auto* dst = sampleBuffer.getWritePointer (0);
    if (numChannels == 1)
    {
        if (n > 0)
            std::copy (channels[0], channels[0] + n, dst);
    }
    else if (numChannels == 2)
    {
        for (int i = 0; i < n; ++i)
        {
            const float a = channels[0][i], b = channels[1][i];
            // Keeps the sample with the larger magnitude, sign included: 0.3 and −0.5 give −0.5,
            // and a tie goes to the second channel.
            dst[i] = std::abs (a) > std::abs (b) ? a : b;
        }
    }
    else if (numChannels >= 3)
    {
        // Starting from zero makes the first channel's samples win wherever they are nonzero.
        sampleBuffer.clear();
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                if (std::abs (channels[c][i]) > std::abs (dst[i]))
                    dst[i] = channels[c][i];
    }

    validCount = n;
    newData = true;
}

void SampleDisplay::fillWith (float value)
{
    const juce::ScopedLock sl (bufferLock);
    // Fills only the first validCount samples.
    juce::FloatVectorOperations::fill (sampleBuffer.getWritePointer (0), value, validCount);
    newData = true;
}

int SampleDisplay::useTimeSlice()
{
    // Skips the turn, without taking the lock, while busy is set or nothing new has arrived.
    if (busy.load() || ! newData.load())
        return timeSliceIntervalMs;

    const juce::ScopedLock sl (bufferLock);
    processNewData();
    // newData is cleared while the lock is still held, so a push that was waiting on the lock sets
    // it again afterwards.
    newData = false;
    return timeSliceIntervalMs;
}

int SampleDisplay::getValidCount() const
{
    const juce::ScopedLock sl (bufferLock);
    return validCount;
}

} // namespace mbfx::gui
