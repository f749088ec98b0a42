#include "dsp/FractionalDelayLine.h"
#include "dsp/RingRead.h"

#include <algorithm>
#include <cmath>

namespace mbfx::dsp
{

FractionalDelayLine::FractionalDelayLine()
{
    // Usable before its user's prepare: 44100 Hz and a ring of 1000 samples.
    prepare (44100.0, 1000);
}

void FractionalDelayLine::prepare (double sampleRate, int ringSize)
{
    sr = juce::jmax ((float) sampleRate, 1000.0f);
    n = juce::jmax (ringSize, 2);

    // One slot beyond the ring per channel: the very first write lands there, then the
    // positions 0..n-1 form the ring.
    storage.allocate ((size_t) (2 * (n + 1)), true);
    for (int c = 0; c < 2; ++c)
    {
        start[c] = storage.get() + c * (n + 1);
        writePos[c] = n;
    }
    clear();
}

void FractionalDelayLine::clear() noexcept
{
    juce::FloatVectorOperations::clear (storage.get(), 2 * (n + 1));

    for (int c = 0; c < 2; ++c)
    {
        // NaN never compares equal, so the next step recomputes the delay.
        cachedTime[c] = std::numeric_limits<float>::quiet_NaN();
        wholeDelay[c] = 1;
        fraction[c] = 0.0f;
    }
}

int FractionalDelayLine::stretchLimit (int channel) const noexcept
{
    // The very first write goes to the slot beyond the ring, and the next one to place 0.
    const int p = writePos[channel];
    const int newer = ringIndexBehind (p, wholeDelay[channel], n);
    const int older = ringIndexBehind (newer, 1, n);
    return juce::jmin (juce::jmin (wholeDelay[channel], p >= n ? 1 : n - p), n - newer, n - older);
}

void FractionalDelayLine::readStretch (int channel, float* out, int count) const noexcept
{
    const float* ring = start[channel];
    const int newer = ringIndexBehind (writePos[channel], wholeDelay[channel], n);
    const int older = ringIndexBehind (newer, 1, n);
    const float f = fraction[channel];

    for (int i = 0; i < count; ++i)
    {
        const float a = ring[newer + i];
        out[i] = a + (ring[older + i] - a) * f;
    }
}

void FractionalDelayLine::writeStretch (int channel, const float* values, int count) noexcept
{
    int& p = writePos[channel];
    std::copy (values, values + count, start[channel] + p);
    p += count;
    if (p >= n)
        p = 0;
}

} // namespace mbfx::dsp
