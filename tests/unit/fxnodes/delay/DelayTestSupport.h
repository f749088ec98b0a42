#pragma once

// Helpers for the delay-node tests: run a node of a type with given controls over silence, an
// impulse or a tone burst, find where an echo starts, and the one-pole filter figures the
// expected echo levels are built from.

#include <gtest/gtest.h>

#include <cmath>

#include "FilterTestMeasure.h"
#include "NodeTestHarness.h"

namespace delaytest
{
    using nodetest::NodeRunner;

    constexpr double pi = 3.14159265358979323846;

    // The cutoff a filter position maps onto: exp(ln min + (ln max - ln min) p), with the
    // position clamped to 0.00001..0.999999 as every delay node's update does.
    inline double cutoffAt (double position, double minHz, double maxHz)
    {
        const double p = std::min (0.999999, std::max (0.00001, position));
        return std::exp (std::log (minHz) + (std::log (maxHz) - std::log (minHz)) * p);
    }

    // One-pole TPT coefficient G = g / (1 + g), g = tan(pi fc / fs).
    inline double onePoleG (double cutoff, double fs)
    {
        const double g = std::tan (pi * cutoff / fs);
        return g / (1.0 + g);
    }

    // Magnitudes of the bilinear one-pole low-pass and high-pass at a frequency (f, cutoff, fs).
    using filtertest::onePoleLowpass;
    using filtertest::onePoleHighpass;

    // First output sample of a unit impulse through high-pass then low-pass (states at 0).
    inline double firstFilteredSample (double hpCutoff, double lpCutoff, double fs)
    {
        return onePoleG (lpCutoff, fs) * (1.0 - onePoleG (hpCutoff, fs));
    }

    // The feedback saturator's defining ratio, in double precision.
    inline double saturator (double v)
    {
        const double a = std::abs (v);
        return (0.99949944 * v * v * v * a + 1.25088608 * v * a + 0.46657485 * v)
             / (v * v * v * v + 1.0759393 * v * v + a + 0.48728478);
    }

    // Knob position of a synced note length (index 0 = whole note .. 21 = 1/128).
    inline float syncKnobFor (int noteIndex)
    {
        return (21.5f - (float) noteIndex) / 21.9999f;
    }

    // Index of the first sample in [from, to) of a channel whose magnitude exceeds threshold;
    // -1 if there is none.
    inline int firstAbove (const juce::AudioBuffer<float>& b, int channel, int from, float threshold, int to = -1)
    {
        const int end = to < 0 ? b.getNumSamples() : juce::jmin (to, b.getNumSamples());
        for (int i = juce::jmax (0, from); i < end; ++i)
            if (std::abs (b.getSample (channel, i)) > threshold)
                return i;
        return -1;
    }

    // Delay of an impulse echo in samples, whole part and fraction: the echo starts D samples
    // after the impulse with (1 - f) times the first filtered sample h0.
    inline double measuredDelay (const juce::AudioBuffer<float>& out, int channel, int impulseAt, double h0)
    {
        const int first = firstAbove (out, channel, impulseAt + 1, 1.0e-12f);
        if (first < 0)
            return -1.0;
        return (first - impulseAt) + (1.0 - out.getSample (channel, first) / h0);
    }

    // A runner for an effect type with its controls set (not yet run).
    inline std::unique_ptr<NodeRunner> makeRunner (mbfx::nodes::EffectType type, std::array<float, 4> knobs, std::array<float, 4> buttons,
                                                   float bpm, double rate, int blockSize)
    {
        auto runner = std::make_unique<NodeRunner> (mbfx::nodes::createEffectNode (type), rate, blockSize, bpm);
        runner->setKnobs (knobs);
        runner->setButtons (buttons);
        return runner;
    }

    // Runs the runner over `samples` samples of silence in blocks of blockSize.
    inline void runSilence (NodeRunner& runner, int samples, int blockSize)
    {
        auto buffer = nodetest::silence (samples);
        runner.process (buffer, blockSize);
    }

    // Amplitude of a sine of frequency f (cycles per sample f / fs) in [from, from + length),
    // by correlation with sine and cosine; exact for whole numbers of periods.
    inline double sineAmplitude (const juce::AudioBuffer<float>& b, int channel, int from, int length,
                                 double f, double fs)
    {
        double s = 0.0, c = 0.0;
        for (int i = from; i < from + length; ++i)
        {
            const double phase = 2.0 * pi * f * i / fs;
            s += b.getSample (channel, i) * std::sin (phase);
            c += b.getSample (channel, i) * std::cos (phase);
        }
        return 2.0 * std::sqrt (s * s + c * c) / length;
    }

    // A sine burst of `length` samples starting at `start` (zero elsewhere), in the given
    // channels (bit 0 left, bit 1 right).
    inline juce::AudioBuffer<float> toneBurst (int total, int start, int length, double f, double fs,
                                               float amplitude, int channelMask = 3)
    {
        auto b = nodetest::silence (total);
        for (int ch = 0; ch < 2; ++ch)
            if ((channelMask >> ch) & 1)
                for (int i = start; i < juce::jmin (total, start + length); ++i)
                    b.setSample (ch, i, amplitude * (float) std::sin (2.0 * pi * f * i / fs));
        return b;
    }

    inline double rmsBetween (const juce::AudioBuffer<float>& b, int channel, int from, int to)
    {
        return nodetest::rmsOf (b, channel, juce::jmax (0, from), juce::jmin (to, b.getNumSamples()));
    }
}
