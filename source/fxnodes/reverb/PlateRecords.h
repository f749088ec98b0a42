#pragma once

#include <juce_dsp/juce_dsp.h>
#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/Mappings.h"
#include "dsp/lanes/Lanes.h"
#include "dsp/UnitWrap.h"

namespace mbfx::nodes::reverb
{

// Delay records shared by the plate reverb's diffuser and tank. All lengths are in samples and
// every "k samples earlier" is read before the current sample is written.

// Fixed-delay allpass: z is the value written n samples earlier, u = x - g z is stored,
// y = z + g u.
struct PlateAllpass
{
    float sampleRate = 44100.0f;
    float delaySeconds = 0.001f;
    int length = 100;
    float g = 0.5f;
    std::vector<float> buffer;
    int writePos = 0;

    PlateAllpass() { setup(); }

    // The length trunc (delay time x sample rate), at least 1; the buffer restarts zeroed.
    void setup()
    {
        length = juce::jmax (1, (int) (delaySeconds * sampleRate));
        buffer.assign ((size_t) length + 1, 0.0f);
        writePos = 0;
    }

    void clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }

    inline float process (float x) noexcept
    {
        const float z = buffer[(size_t) writePos];
        const float u = x - g * z;
        buffer[(size_t) writePos] = u;

        if (++writePos >= length)
            writePos = 0;

        return z + g * u;
    }

    // Moves the position on after numSamples samples processed outside process().
    inline void advance (int numSamples) noexcept
    {
        writePos += numSamples;
        if (writePos >= length)
            writePos -= length;
    }

    // Four samples on SSE lanes from ring place `ring` on (no wrap among them), each lane doing
    // process()'s operations in their order; gain holds g in every lane.
    static inline dsp::lanes::F4 processFour (dsp::lanes::F4 x, float* ring, dsp::lanes::F4 gain) noexcept
    {
        const auto z = dsp::lanes::F4::load (ring);
        const auto u = x - gain * z;
        u.store (ring);
        return z + gain * u;
    }
};

// Allpass whose delay sweeps between N - 16 and N samples with a 0.1 Hz raised-cosine LFO,
// updated every 64 samples and read with linear interpolation: u = x + g v is stored,
// y = v - g u (the opposite sign convention to PlateAllpass).
struct PlateModAllpass
{
    static constexpr float excursionSamples = 16.0f;
    static constexpr float lfoHz = 0.1f;
    static constexpr int controlInterval = 64;

    float sampleRate = 44100.0f;
    float delaySeconds = 0.0f;
    float g = 0.7f;
    float excursionSeconds = 0.0f;
    float baseDelaySeconds = 0.0f;
    std::vector<float> buffer;
    int ringLength = 1;
    int writePos = 0;
    float phase = 0.0f;
    float increment = 0.0f;
    int countdown = 0;
    int whole = 0;
    float fraction = 0.0f;
    juce::dsp::LookupTableTransform<float> raisedCosine;

    PlateModAllpass()
    {
        raisedCosine.initialise ([] (float x) { return dsp::curveRaisedCosine (x); }, 0.0f, 1.0f, 128);
    }

    // Delay time N / fs at the record's sample rate fs; allocates and zeroes the buffer.
    void setup (int delaySamples, float fs, float coefficient)
    {
        sampleRate = fs;
        increment = lfoHz / fs;
        delaySeconds = (float) delaySamples / fs;
        excursionSeconds = excursionSamples / fs;
        baseDelaySeconds = (float) delaySamples / fs - excursionSamples / fs;
        g = coefficient;

        const int n = (int) (juce::jmax (sampleRate, 1000.0f) * delaySeconds);

        // The ring holds one position more than the longest read (d + 1 with d up to N), so
        // both interpolation points are always samples actually written that long ago.
        const int longestRead = juce::jmax (n, delaySamples) + 1;
        ringLength = longestRead + 1;
        buffer.assign ((size_t) (2 * ringLength), 0.0f);
        writePos = 0;
        countdown = 0;
    }

    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        phase = 0.0f;
        countdown = 0;
    }

    // The LFO's step for one sample, with the delay's update when it falls due. Afterwards the
    // next countdown - 1 samples need only advanceClock().
    inline void stepControl() noexcept
    {
        phase = dsp::wrapUnit (phase + increment);

        if (--countdown <= 0)
        {
            const float lfo = raisedCosine.processSample (phase);
            const float delay = (lfo * excursionSeconds + baseDelaySeconds) * sampleRate;
            const float wholePart = std::floor (delay);
            whole = juce::jlimit (1, ringLength - 2, (int) wholePart);
            fraction = juce::jlimit (0.0f, 1.0f, delay - wholePart);
            countdown = controlInterval;
        }
    }

    // The LFO's steps for numSamples samples in which no update falls due (numSamples < countdown).
    inline void advanceClock (int numSamples) noexcept
    {
        // A phase in [0, 1) growing by a step of 0 or more never falls: if it is still below 1
        // after the last step, no step wrapped, and the plain sums are wrapUnit's results.
        float p = phase;
        for (int k = 0; k < numSamples; ++k)
            p += increment;

        if (p < 1.0f && phase >= 0.0f && increment >= 0.0f)
        {
            phase = p;
        }
        else
        {
            for (int k = 0; k < numSamples; ++k)
                phase = dsp::wrapUnit (phase + increment);
        }

        countdown -= numSamples;
    }

    // The ring is stored twice over (place p and p + ringLength hold the same sample), so a read
    // up to ringLength - 1 places behind the write position never wraps.
    inline const float* newestRead() const noexcept { return buffer.data() + writePos + ringLength - whole; }

    // Moves the write position on after numSamples writes made outside process().
    inline void advance (int numSamples) noexcept
    {
        writePos += numSamples;
        if (writePos >= ringLength)
            writePos -= ringLength;
    }

    inline float process (float x) noexcept
    {
        stepControl();

        const float* newer = newestRead();
        const float a = newer[0];
        const float v = a + (newer[-1] - a) * fraction;
        const float u = x + g * v;
        buffer[(size_t) writePos] = u;
        buffer[(size_t) (writePos + ringLength)] = u;

        if (++writePos >= ringLength)
            writePos = 0;

        return v - g * u;
    }
};

// Delay line of L positions whose taps (1..L samples earlier) are read before the new sample
// is written. The line is stored twice over (place p and p + L hold the same sample), so from
// readBase() every tap k is at the fixed offset -k and no read wraps.
struct PlateTapLine
{
    std::vector<float> buffer;
    int length = 1;
    int writePos = 0;

    void allocate (int lengthSamples)
    {
        length = juce::jmax (1, lengthSamples);
        buffer.assign ((size_t) (2 * length), 0.0f);
        writePos = 0;
    }

    void clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }

    // The second copy of the write position: tap k is readBase()[-k], the write goes to
    // readBase()[0] and readBase()[-L].
    inline float* readBase() noexcept { return buffer.data() + writePos + length; }

    inline float tap (int k) const noexcept
    {
        return buffer[(size_t) (writePos + length - k)];
    }

    inline void write (float x) noexcept
    {
        buffer[(size_t) writePos] = x;
        buffer[(size_t) (writePos + length)] = x;

        if (++writePos >= length)
            writePos = 0;
    }

    // Moves the write position on after numSamples writes made through readBase().
    inline void advance (int numSamples) noexcept
    {
        writePos += numSamples;
        if (writePos >= length)
            writePos -= length;
    }
};

} // namespace mbfx::nodes::reverb
