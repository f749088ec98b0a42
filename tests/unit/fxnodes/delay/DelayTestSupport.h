#pragma once

// Helpers for the delay-node tests: run a node of a type with given controls over silence, an
// impulse or a tone burst, find where an echo starts, and the one-pole filter figures the
// expected echo levels are built from.

#include <gtest/gtest.h>

#include <cmath>

#include "NodeTestHarness.h"

namespace delaytest
{
    using nodetest::NodeRunner;

    using measure::pi;

    // Most delay tests run at 44.1 kHz in 512-sample blocks and start measuring after 100
    // blocks, past the write-level duck of the first update (44 blocks down, 44 up).
    constexpr double fs = 44100.0;
    constexpr int blockSize = 512;
    constexpr int settleSamples = 100 * blockSize;

    // The delay nodes' input and output scaling: in x 0.25, out x 4.1.
    constexpr double headroom = 0.25 * 4.0999999;

    // The cutoff a filter position maps onto: exp(ln min + (ln max - ln min) p), with the
    // position clamped to 0.00001..0.999999 as every delay node's update does.
    inline double cutoffAt (double position, double minHz, double maxHz)
    {
        return nodetest::logRange (std::min (0.999999, std::max (0.00001, position)), minHz, maxHz);
    }

    // One-pole TPT coefficient G = g / (1 + g), g = tan(pi fc / fs).
    inline double onePoleG (double cutoff, double sampleRate)
    {
        const double g = std::tan (pi * cutoff / sampleRate);
        return g / (1.0 + g);
    }

    // First output sample of a unit impulse through high-pass then low-pass (states at 0).
    inline double firstFilteredSample (double hpCutoff, double lpCutoff, double sampleRate)
    {
        return onePoleG (lpCutoff, sampleRate) * (1.0 - onePoleG (hpCutoff, sampleRate));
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

    // Delay of an impulse echo in samples, whole part and fraction: the echo starts D samples
    // after the impulse with (1 - f) times the first filtered sample h0.
    inline double measuredDelay (const juce::AudioBuffer<float>& out, int channel, int impulseAt, double h0)
    {
        const int first = measure::firstAbove (out, channel, 1.0e-12f, impulseAt + 1);
        if (first < 0)
            return -1.0;
        return (first - impulseAt) + (1.0 - out.getSample (channel, first) / h0);
    }

    // A runner for an effect type with its controls set (not yet run).
    inline std::unique_ptr<NodeRunner> makeRunner (mbfx::nodes::EffectType type, std::array<float, 4> knobs, std::array<float, 4> buttons,
                                                   float bpm, double rate, int blockLength)
    {
        auto runner = std::make_unique<NodeRunner> (mbfx::nodes::createEffectNode (type), rate, blockLength, bpm);
        runner->setKnobs (knobs);
        runner->setButtons (buttons);
        return runner;
    }

    // Runs the runner over `samples` samples of silence in blocks of blockLength.
    inline void runSilence (NodeRunner& runner, int samples, int blockLength)
    {
        auto buffer = nodetest::silence (samples);
        runner.process (buffer, blockLength);
    }

    // A sine burst of `length` samples starting at `start` (zero elsewhere), in the given
    // channels (bit 0 left, bit 1 right).
    inline juce::AudioBuffer<float> toneBurst (int total, int start, int length, double f, double sampleRate,
                                               float amplitude, int channelMask = 3)
    {
        auto b = nodetest::silence (total);
        for (int ch = 0; ch < 2; ++ch)
            if ((channelMask >> ch) & 1)
                for (int i = start; i < juce::jmin (total, start + length); ++i)
                    b.setSample (ch, i, amplitude * (float) std::sin (2.0 * pi * f * i / sampleRate));
        return b;
    }

}
