// The fast paths of every effect type against the node's straightforward loops (referencePath):
// the same input, controls and modulation through two nodes of the type must give the same bits,
// over sample rates, block lengths and knob motions. A fast path that reorders a float
// operation, skips a state update or mis-cuts a stretch shows here with the sample where it
// parts, which the regression digests cannot give.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "NodeTestHarness.h"

using namespace mbfx::nodes;
using namespace nodetest;

namespace
{
    enum class Motion
    {
        standing, // knobs set once
        jumping,  // every knob jumps part way through
        modulated // a lane sweeps knob 1 and the knobs jump
    };

    const char* nameOf (Motion m)
    {
        return m == Motion::standing ? "standing" : (m == Motion::jumping ? "jumping" : "modulated");
    }

    juce::AudioBuffer<float> input (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        juce::Random random (2024);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, (2.0f * random.nextFloat() - 1.0f) * 0.5f);
        // A stretch of silence, where states decay towards the flush thresholds.
        buffer.clear (numSamples / 2, numSamples / 8);
        return buffer;
    }

    juce::AudioBuffer<float> render (EffectType type, double rate, int blockSize, Motion motion, bool reference,
                                     const juce::AudioBuffer<float>& in)
    {
        auto runner = NodeRunner::ofType (type, rate, 512);
        runner.getNode().referencePath = reference;
        runner.setKnobs ({ 0.3f, 0.6f, 0.45f, 0.7f });
        runner.setButtons ({ 0.0f, 1.0f, 0.0f, 0.0f });

        if (motion == Motion::modulated)
            runner.setLane (0, [rate] (long long i) { return 0.8f * std::sin ((float) i * (float) (9.0 / rate)); });

        juce::AudioBuffer<float> out (in);
        const int jumpAt = in.getNumSamples() / 3;
        runner.process (out, blockSize, [&] (int, long long first) {
            if (motion != Motion::standing && first >= jumpAt && first < jumpAt + blockSize)
                runner.setKnobs ({ 0.75f, 0.2f, 0.8f, 0.35f });
        });
        return out;
    }
}

TEST (FxNodeReferencePath, EveryTypesFastPathsGiveTheStepByStepBits)
{
    for (int number = 0; number < numEffectTypes; ++number)
        for (const double rate : { 44100.0, 96000.0 })
        {
            const auto in = input ((int) (rate * 0.3));

            for (const int blockSize : { 17, 64, 512 })
                for (const Motion motion : { Motion::standing, Motion::jumping, Motion::modulated })
                {
                    const auto type = effectTypeOf (number);
                    const auto fast = render (type, rate, blockSize, motion, false, in);
                    const auto reference = render (type, rate, blockSize, motion, true, in);

                    for (int ch = 0; ch < 2; ++ch)
                    {
                        const float* f = fast.getReadPointer (ch);
                        const float* r = reference.getReadPointer (ch);
                        int parts = 0;
                        while (parts < in.getNumSamples() && std::memcmp (f + parts, r + parts, sizeof (float)) == 0)
                            ++parts;

                        EXPECT_EQ (parts, in.getNumSamples())
                            << "type " << number << " at " << rate << " Hz, blocks of " << blockSize << ", " << nameOf (motion)
                            << ", channel " << ch << ", sample " << parts << ": fast " << f[parts] << " against " << r[parts];
                    }
                }
        }
}
