/*
 * Delays blocks by whole samples through a power-of-two ring that holds only the tail each block
 * asks to keep. process copies the delayed head from the ring and the rest from the block, then
 * keeps the block. A block that keeps nothing marks the ring stale, and the next call that needs
 * the ring clears it to silence first.
 */
#include "dsp/WholeSampleDelay.h"

namespace mbfx::dsp
{

void WholeSampleDelay::prepare (int newMaxDelay)
{
    maxDelay = juce::jmax (0, newMaxDelay);
    // A power of two so positions wrap with mask: a maxDelay of 300 gives 512 and mask 511. The
    // jmax keeps it at least 1, so mask is never negative.
    ringSize = juce::nextPowerOfTwo (juce::jmax (1, maxDelay));
    mask = ringSize - 1;
    ring.setSize (numChannels, ringSize);
    clear();
}

void WholeSampleDelay::clear() noexcept
{
    ring.clear();
    writePos = 0;
    current = true;
}

void WholeSampleDelay::resume() noexcept
{
    if (! current)
        clear();
}

void WholeSampleDelay::keep (const float* const* input, int numSamples, int depth) noexcept
{
    const int count = juce::jmin (numSamples, depth, maxDelay);
    if (count <= 0)
    {
        // An empty block leaves no gap, but a non-empty block that keeps nothing does, so the ring
        // goes stale.
        current = current && numSamples <= 0;
        return;
    }
    resume();

    // The block's last `count` samples, in at most two stretches of the ring.
    const int from = numSamples - count;
    const int first = juce::jmin (count, ringSize - writePos);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* r = ring.getWritePointer (ch);
        juce::FloatVectorOperations::copy (r + writePos, input[ch] + from, first);
        if (count > first)
            juce::FloatVectorOperations::copy (r, input[ch] + from + first, count - first);
    }
    writePos = (writePos + count) & mask;
}

void WholeSampleDelay::process (const float* const* input, float* const* output, int numSamples, int delay, int depth) noexcept
{
    if (numSamples <= 0)
        return;

    delay = juce::jlimit (0, maxDelay, delay);
    if (delay > 0)
        resume();

    // The first samples from the ring (the one `delay` samples back first), the rest from the
    // block itself.
    const int fromRing = juce::jmin (delay, numSamples);
    // The mask wraps a negative difference. With writePos 10 and delay 20 in a 512 ring, readPos
    // is 502, so first covers 10 samples before the copy wraps to index 0.
    const int readPos = (writePos - delay) & mask;
    const int first = juce::jmin (fromRing, ringSize - readPos);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* r = ring.getReadPointer (ch);
        if (fromRing > 0)
        {
            juce::FloatVectorOperations::copy (output[ch], r + readPos, first);
            if (fromRing > first)
                juce::FloatVectorOperations::copy (output[ch] + first, r, fromRing - first);
        }
        if (numSamples > delay)
            juce::FloatVectorOperations::copy (output[ch] + delay, input[ch], numSamples - delay);
    }

    // Kept at least delay deep, so the next block's delayed head finds these samples.
    keep (input, numSamples, juce::jmax (depth, delay));
}

} // namespace mbfx::dsp
