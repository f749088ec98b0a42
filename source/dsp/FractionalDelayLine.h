#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>

#include "dsp/RingRead.h"

namespace mbfx::dsp
{

// A two-channel delay line read at a fractional delay (linear interpolation) and written in the
// same step. Its user's prepare sets the rate and the ring size; processing never allocates.
class FractionalDelayLine
{
public:
    FractionalDelayLine();

    // Rate max(sampleRate, 1000); ring of ringSize samples per channel (at least 2), zeroed.
    void prepare (double sampleRate, int ringSize);

    // Zeroes both channels; the next step recomputes its whole and fractional delay.
    void clear() noexcept;

    // Reads channel `channel` (0 or 1) at `delaySeconds`, then writes `value`. A value written in
    // step k comes back in step k + D with weight 1 - f and in step k + D + 1 with weight f.
    // Delays outside 1..ringSize-1 samples (and NaN) are held to that range, so a read never
    // wraps around the ring.
    // Inline below: the delay nodes call it per sample and tap.
    float readWrite (int channel, float delaySeconds, float value) noexcept;

    // Stretches of steps at one delay, for a user whose steps' reads do not depend on the same
    // stretch's writes: setDelay takes the delay as readWrite does; a stretch of `count` steps
    // (count at most stretchLimit) reads them all with readStretch, then writes them with
    // writeStretch. The same values and state as `count` readWrite steps at that delay.
    void setDelay (int channel, float delaySeconds) noexcept;

    // Steps a stretch may hold: no more than the whole delay (so that every read comes from a
    // sample written before the stretch), and no wrap of the ring within it.
    int stretchLimit (int channel) const noexcept;

    void readStretch (int channel, float* out, int count) const noexcept;
    void writeStretch (int channel, const float* values, int count) noexcept;

    float getSampleRate() const noexcept { return sr; }
    int getRingSize() const noexcept { return n; }

private:
    float sr = 44100.0f;
    int n = 1000;
    juce::HeapBlock<float> storage;
    float* start[2] {};
    int writePos[2] {};
    float cachedTime[2] {};
    int wholeDelay[2] {};
    float fraction[2] {};

    JUCE_DECLARE_NON_COPYABLE (FractionalDelayLine)
};

inline void FractionalDelayLine::setDelay (int channel, float delaySeconds) noexcept
{
    if (delaySeconds != cachedTime[channel])
    {
        float y = delaySeconds * sr;
        const auto longest = (float) (n - 1);
        if (! (y >= 1.0f))
            y = 1.0f;
        else if (y > longest)
            y = longest;

        const float whole = std::floor (y);
        wholeDelay[channel] = (int) whole;
        fraction[channel] = y - whole;
        cachedTime[channel] = delaySeconds;
    }
}

inline float FractionalDelayLine::readWrite (int channel, float delaySeconds, float value) noexcept
{
    setDelay (channel, delaySeconds);

    float* ring = start[channel];
    int& p = writePos[channel];
    const float result = readRingBehind (ring, n, p, wholeDelay[channel], fraction[channel]);

    ring[p] = value;
    if (++p >= n)
        p = 0;

    return result;
}

} // namespace mbfx::dsp
