#pragma once

// Measurements on rendered audio, shared by the unit, host and regression tests, and the
// reference responses of the bilinear (TPT) one-pole and state-variable filters that measured
// responses are compared with. Ranges of samples are [from, to); to = -1 means the end.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace measure
{
    constexpr double pi = juce::MathConstants<double>::pi;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    namespace detail
    {
        inline int endOf (const juce::AudioBuffer<float>& b, int to)
        {
            return to < 0 ? b.getNumSamples() : juce::jmin (to, b.getNumSamples());
        }
    }

    //==============================================================================
    // Levels.

    // Root mean square of samples [from, to); 0 for an empty range.
    inline double rms (const float* x, int from, int to)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += (double) x[i] * x[i];
        return to > from ? std::sqrt (sum / (to - from)) : 0.0;
    }

    inline double rms (const juce::AudioBuffer<float>& b, int channel, int from = 0, int to = -1)
    {
        return rms (b.getReadPointer (channel), juce::jmax (0, from), detail::endOf (b, to));
    }

    inline double rms (const std::vector<float>& x, int from, int to)
    {
        return rms (x.data(), juce::jmax (0, from), juce::jmin (to, (int) x.size()));
    }

    // Largest magnitude over [from, to) of one channel; infinite once a sample is not finite, so
    // that a bound on the peak also catches a NaN.
    inline float channelPeak (const juce::AudioBuffer<float>& b, int channel, int from = 0, int to = -1)
    {
        float peak = 0.0f;
        for (int i = juce::jmax (0, from), end = detail::endOf (b, to); i < end; ++i)
        {
            const float x = b.getSample (channel, i);
            if (! std::isfinite (x))
                return std::numeric_limits<float>::infinity();
            peak = juce::jmax (peak, std::abs (x));
        }
        return peak;
    }

    // Largest magnitude over all channels from sample `from` on (infinite as above).
    inline float peak (const juce::AudioBuffer<float>& b, int from = 0)
    {
        float result = 0.0f;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            result = juce::jmax (result, channelPeak (b, ch, from));
        return result;
    }

    // Index of the first sample in [from, to) of a channel whose magnitude exceeds threshold;
    // -1 if there is none.
    inline int firstAbove (const juce::AudioBuffer<float>& b, int channel, float threshold, int from = 0, int to = -1)
    {
        for (int i = juce::jmax (0, from), end = detail::endOf (b, to); i < end; ++i)
            if (std::abs (b.getSample (channel, i)) > threshold)
                return i;
        return -1;
    }

    inline int firstNonZero (const juce::AudioBuffer<float>& b, int channel, int from = 0)
    {
        return firstAbove (b, channel, 0.0f, from);
    }

    inline double decibels (double gain) { return 20.0 * std::log10 (gain); }

    //==============================================================================
    // Tones.

    // Amplitude of the sinusoid at hz in [from, to) of a channel, by a least-squares fit of a
    // sine and a cosine: exact for a pure tone over any stretch, not only whole periods.
    inline double sineAmplitude (const juce::AudioBuffer<float>& b, int channel, int from, int to,
                                 double hz, double sampleRate)
    {
        double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
        for (int i = from; i < to; ++i)
        {
            const double s = std::sin (twoPi * hz * i / sampleRate), c = std::cos (twoPi * hz * i / sampleRate);
            const double y = b.getSample (channel, i);
            ss += s * s;
            cc += c * c;
            sc += s * c;
            ys += y * s;
            yc += y * c;
        }
        const double det = ss * cc - sc * sc;
        const double A = (ys * cc - yc * sc) / det;
        const double B = (yc * ss - ys * sc) / det;
        return std::sqrt (A * A + B * B);
    }

    // Amplitude of the sinusoid at hz in [from, to) of a channel, from a Hann-windowed DFT: for
    // a signal of several components (a pure sine of amplitude a reads as a; components a few
    // window bandwidths away leak in far below -60 dB).
    inline double windowedAmplitude (const juce::AudioBuffer<float>& b, int channel, int from, int to,
                                     double hz, double sampleRate)
    {
        const int length = to - from;
        const float* x = b.getReadPointer (channel, from);
        const double w = twoPi * hz / sampleRate;
        const std::complex<double> rotate (std::cos (w), -std::sin (w));
        std::complex<double> phasor (1.0, 0.0), sum (0.0, 0.0);
        double windowSum = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const double hann = 0.5 - 0.5 * std::cos (twoPi * i / (length - 1));
            sum += hann * (double) x[i] * phasor;
            windowSum += hann;
            phasor *= rotate;

            if ((i & 1023) == 1023)
                phasor /= std::abs (phasor);
        }

        return 2.0 * std::abs (sum) / windowSum;
    }

    // Frequency of the strongest component between lowHz and highHz in [from, to): the largest
    // bin of a zero-padded, Hann-windowed FFT, refined to 0.02 Hz with windowedAmplitude.
    inline double peakFrequency (const juce::AudioBuffer<float>& b, int channel, int from, int to,
                                 double lowHz, double highHz, double sampleRate)
    {
        constexpr int order = 18;
        constexpr int size = 1 << order;
        const int length = to - from;
        jassert (length <= size);

        juce::dsp::FFT fft (order);
        std::vector<float> data ((size_t) (2 * size), 0.0f);
        const float* x = b.getReadPointer (channel, from);
        for (int i = 0; i < length; ++i)
            data[(size_t) i] = x[i] * (float) (0.5 - 0.5 * std::cos (twoPi * i / (length - 1)));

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
            const double a = windowedAmplitude (b, channel, from, to, hz, sampleRate);
            if (a > bestAmp)
            {
                bestAmp = a;
                bestHz = hz;
            }
        }
        return bestHz;
    }

    //==============================================================================
    // Responses of impulse responses (their DFT at one frequency).

    inline std::complex<double> responseAt (const float* ir, int length, double hz, double sampleRate)
    {
        std::complex<double> sum = 0.0;
        const double w = twoPi * hz / sampleRate;
        for (int i = 0; i < length; ++i)
            sum += (double) ir[i] * std::polar (1.0, -w * i);
        return sum;
    }

    inline std::complex<double> responseAt (const std::vector<float>& ir, double hz, double sampleRate)
    {
        return responseAt (ir.data(), (int) ir.size(), hz, sampleRate);
    }

    inline double magnitudeAt (const juce::AudioBuffer<float>& ir, int channel, double hz, double sampleRate)
    {
        return std::abs (responseAt (ir.getReadPointer (channel), ir.getNumSamples(), hz, sampleRate));
    }

    //==============================================================================
    // Reference curves of the modulation shapes (phase x in 0..1).

    inline double frac (double x) { return x - std::floor (x); }

    // 0.46 - 0.5 cos (2 pi x) + 0.04 cos (4 pi x): the LFO's and the tremolo's sine shape.
    inline double raisedCosine (double x) { return 0.46 - 0.5 * std::cos (2 * pi * x) + 0.04 * std::cos (4 * pi * x); }

    // (1 - 2 |x - 0.5|)^2, the sweep curve of the chorus, flanger, phaser and tremolo.
    inline double squaredTriangle (double x)
    {
        const double t = 1.0 - 2.0 * std::abs (x - 0.5);
        return t * t;
    }

    // The squared triangle as the flanger and the tremolo store it, kept off 0 and 1.
    inline double clampedSquaredTriangle (double x) { return std::clamp (squaredTriangle (x), 0.000001, 0.999999); }

    // A curve read through a table of `points` values over 0..1 with linear interpolation, as
    // the nodes and the LFO read theirs: the table's corners (the squared triangle's peak at 0.5
    // with 128 points, for one) are cut.
    template<typename Curve>
    double tabulated (Curve&& curve, int points, double x)
    {
        const double position = std::clamp (x, 0.0, 1.0) * (points - 1);
        const int i = std::min ((int) position, points - 2);
        const double f = position - i;
        const double a = curve ((double) i / (points - 1));
        const double b = curve ((double) (i + 1) / (points - 1));
        return a + (b - a) * f;
    }

    //==============================================================================
    // Reference responses of the bilinear transform with pre-warping at the cutoff fc.

    // The normalised analog frequency that f maps to.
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

    // Two of them in cascade, as the crossover's bands run them.
    inline double onePoleLowpassSquared (double f, double fc, double fs)
    {
        const double w = warped (f, fc, fs);
        return 1.0 / (1.0 + w * w);
    }

    inline double onePoleHighpassSquared (double f, double fc, double fs)
    {
        const double w = warped (f, fc, fs);
        return w * w / (1.0 + w * w);
    }

    // A one-pole cutoff at or just under Nyquist (a range top of fs/2 at a low sample rate) is
    // held at this fraction of the sample rate; every lower cutoff runs as given.
    constexpr double heldCutoffRatio = 0.49;

    inline double heldCutoff (double fc, double fs) { return std::min (fc, heldCutoffRatio * fs); }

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
}
