#pragma once

// Measurements shared by the filter-node tests: the amplitude of a sinusoid in a stretch of
// output, a node's steady-state gain at one frequency, a DFT magnitude of an impulse response,
// and the bilinear-transform responses that the filters are defined by.

#include <algorithm>
#include <complex>
#include <cmath>

#include "NodeTestHarness.h"

namespace filtertest
{
    constexpr double pi = juce::MathConstants<double>::pi;

    // Least-squares amplitude of a sinusoid of frequency f in samples [start, end) of a channel.
    inline double sineAmplitude (const juce::AudioBuffer<float>& b, int channel, double f, double fs,
                                 int start, int end)
    {
        double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
        for (int i = start; i < end; ++i)
        {
            const double s = std::sin (2.0 * pi * f * i / fs), c = std::cos (2.0 * pi * f * i / fs);
            const double y = b.getSample (channel, i);
            ss += s * s; cc += c * c; sc += s * c; ys += y * s; yc += y * c;
        }
        const double det = ss * cc - sc * sc;
        const double A = (ys * cc - yc * sc) / det;
        const double B = (yc * ss - ys * sc) / det;
        return std::sqrt (A * A + B * B);
    }

    // Gain of a prepared runner at frequency f: a unit sine of `seconds`, amplitude measured
    // over the second half (the first half lets transients die away).
    inline double gainAt (nodetest::NodeRunner& runner, double f, double fs, double seconds = 0.4, int blockSize = 256)
    {
        const int n = (int) (seconds * fs);
        auto buffer = nodetest::sine (n, f, fs, 1.0f);
        runner.process (buffer, blockSize);
        return sineAmplitude (buffer, 0, f, fs, n / 2, n);
    }

    // |DFT| of channel 0 at frequency f.
    inline double dftMagnitude (const juce::AudioBuffer<float>& b, double f, double fs)
    {
        std::complex<double> sum = 0.0;
        const std::complex<double> step = std::polar (1.0, -2.0 * pi * f / fs);
        std::complex<double> w = 1.0;
        for (int i = 0; i < b.getNumSamples(); ++i, w *= step)
            sum += (double) b.getSample (0, i) * w;
        return std::abs (sum);
    }

    // Normalised analog frequency that the bilinear transform with pre-warping at fc maps f to.
    inline double warped (double f, double fc, double fs)
    {
        return std::tan (pi * f / fs) / std::tan (pi * fc / fs);
    }

    // First-order low-pass and high-pass magnitudes (the OnePoleTpt outputs).
    inline double onePoleLowpass (double f, double fc, double fs)
    {
        const double w = warped (f, fc, fs);
        return 1.0 / std::sqrt (1.0 + w * w);
    }

    inline double onePoleHighpass (double f, double fc, double fs)
    {
        const double w = warped (f, fc, fs);
        return w / std::sqrt (1.0 + w * w);
    }

    // Second-order state-variable responses with damping R (1 / (s^2 + 2Rs + 1) and its band-
    // and high-pass siblings), complex.
    inline std::complex<double> svfDenominator (double f, double fc, double fs, double R)
    {
        const double w = warped (f, fc, fs);
        return { 1.0 - w * w, 2.0 * R * w };
    }

    inline std::complex<double> svfLowpass (double f, double fc, double fs, double R)
    {
        return 1.0 / svfDenominator (f, fc, fs, R);
    }

    inline std::complex<double> svfBandpass (double f, double fc, double fs, double R)
    {
        return std::complex<double> (0.0, warped (f, fc, fs)) / svfDenominator (f, fc, fs, R);
    }

    inline std::complex<double> svfHighpass (double f, double fc, double fs, double R)
    {
        const double w = warped (f, fc, fs);
        return -w * w / svfDenominator (f, fc, fs, R);
    }

    inline double decibels (double gain) { return 20.0 * std::log10 (gain); }

    // A one-pole cutoff at or just under Nyquist (a range top of fs/2 at a low sample rate) is
    // held at this fraction of the sample rate; every lower cutoff runs as given.
    constexpr double heldCutoffRatio = 0.49;

    inline double heldCutoff (double fc, double fs) { return std::min (fc, heldCutoffRatio * fs); }
}
