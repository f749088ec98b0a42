/*
 * Builds fresh AudioBuffers for tests, writing each sample of every channel; impulse starts from
 * silence, and the noise repeats exactly for a given seed.
 */
#pragma once

// Test signals for the unit and host tests, stereo unless stated.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace signals
{
    inline juce::AudioBuffer<float> silence (int numSamples, int channels = 2)
    {
        juce::AudioBuffer<float> b (channels, numSamples);
        // The buffer constructor leaves samples undefined, so this clear is what makes the result
        // silent and what impulse relies on for its zeros.
        b.clear();
        return b;
    }

    // A single sample of `amplitude` at `position` in every channel.
    inline juce::AudioBuffer<float> impulse (int numSamples, int position = 0, float amplitude = 1.0f, int channels = 2)
    {
        auto b = silence (numSamples, channels);
        // A position outside the buffer leaves plain silence instead of writing out of range.
        if (position >= 0 && position < numSamples)
            for (int ch = 0; ch < channels; ++ch)
                b.setSample (ch, position, amplitude);
        return b;
    }

    inline juce::AudioBuffer<float> sine (int numSamples, double frequency, double sampleRate,
                                          float amplitude = 1.0f, int channels = 2)
    {
        juce::AudioBuffer<float> b (channels, numSamples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                b.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
        return b;
    }

    // Uniform white noise in -amplitude..amplitude, independent per channel, repeatable by seed.
    inline juce::AudioBuffer<float> whiteNoise (int numSamples, float amplitude = 1.0f,
                                                juce::int64 seed = 1234, int channels = 2)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> b (channels, numSamples);
        // One generator fills channel 0 in full, then channel 1, so the channels differ yet the
        // whole buffer repeats for the same seed.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                b.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
        return b;
    }

    // Full-scale square wave (+1 / -1) with the given period in samples.
    inline juce::AudioBuffer<float> fullScaleSquare (int numSamples, int periodSamples = 100, int channels = 2)
    {
        // A period below 2 would have no high half; with period 5 the first 2 samples are +1 and
        // the next 3 are -1, since period / 2 rounds down.
        const int period = juce::jmax (2, periodSamples);
        juce::AudioBuffer<float> b (channels, numSamples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                b.setSample (ch, i, (i % period) < period / 2 ? 1.0f : -1.0f);
        return b;
    }
}
