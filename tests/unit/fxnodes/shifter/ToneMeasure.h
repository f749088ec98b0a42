#pragma once

// Frequency-domain probes for node tests: the amplitude of one frequency in a stretch of
// signal, and the frequency of the strongest component in a range.

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <vector>

namespace tonemeasure
{
    // Amplitude of the sinusoid at `hz` in samples [start, start + length) of a channel, from a
    // Hann-windowed DFT (a pure sine of amplitude a reads as a; components a few window
    // bandwidths away leak in far below -60 dB).
    inline double amplitudeAt (const juce::AudioBuffer<float>& b, int channel, int start, int length,
                               double hz, double sampleRate)
    {
        const float* x = b.getReadPointer (channel, start);
        const double w = juce::MathConstants<double>::twoPi * hz / sampleRate;
        const std::complex<double> rotate (std::cos (w), -std::sin (w));
        std::complex<double> phasor (1.0, 0.0), sum (0.0, 0.0);
        double windowSum = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const double hann = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
            sum += hann * (double) x[i] * phasor;
            windowSum += hann;
            phasor *= rotate;

            if ((i & 1023) == 1023)
                phasor /= std::abs (phasor);
        }

        return 2.0 * std::abs (sum) / windowSum;
    }

    // Frequency of the strongest component between lowHz and highHz: the largest bin of a
    // zero-padded, Hann-windowed FFT, refined to 0.02 Hz with amplitudeAt around it.
    inline double peakFrequency (const juce::AudioBuffer<float>& b, int channel, int start, int length,
                                 double lowHz, double highHz, double sampleRate)
    {
        constexpr int order = 18;
        constexpr int size = 1 << order;
        jassert (length <= size);

        juce::dsp::FFT fft (order);
        std::vector<float> data ((size_t) (2 * size), 0.0f);
        const float* x = b.getReadPointer (channel, start);
        for (int i = 0; i < length; ++i)
            data[(size_t) i] = x[i] * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1)));

        fft.performFrequencyOnlyForwardTransform (data.data());

        const double binHz = sampleRate / size;
        const int firstBin = juce::jmax (1, (int) (lowHz / binHz));
        const int lastBin = juce::jmin (size / 2 - 1, (int) (highHz / binHz));
        int bestBin = firstBin;
        for (int k = firstBin; k <= lastBin; ++k)
            if (data[(size_t) k] > data[(size_t) bestBin])
                bestBin = k;

        double bestHz = bestBin * binHz, bestAmp = -1.0;
        for (double hz = (bestBin - 1) * binHz; hz <= (bestBin + 1) * binHz; hz += 0.02)
        {
            const double a = amplitudeAt (b, channel, start, length, hz, sampleRate);
            if (a > bestAmp)
            {
                bestAmp = a;
                bestHz = hz;
            }
        }
        return bestHz;
    }
}
