#include <gtest/gtest.h>

#include "NodeTestHarness.h"
#include "fxnodes/shifter/FrequencyShifter.h"

using namespace mbfx::nodes;
using namespace mbfx::nodes::shifter;

namespace
{
    constexpr auto freqShifterType = EffectType::frequencyShifter;

    nodetest::NodeRunner makeFrequencyShifter (double sampleRate, int blockSize)
    {
        return nodetest::NodeRunner::ofType (freqShifterType, sampleRate, blockSize);
    }

    const FrequencyShifter& frequencyShifterOf (nodetest::NodeRunner& runner)
    {
        return dynamic_cast<const FrequencyShifter&> (runner.getNode());
    }

    // The F-Shift law: expCurve01 (2 (v - 0.5)) x 1000 Hz above the centre, the mirror below,
    // with expCurve01 (x) = (FastExp (ln 20 x) - 1) / 19.
    double shiftHzFor (float v)
    {
        auto curve = [] (float x) {
            return (juce::dsp::FastMathApproximations::exp (std::log (20.0f) * x) - 1.0f) / 19.0f;
        };
        return v >= 0.5f ? curve (2.0f * (v - 0.5f)) * 1000.0 : -curve (1.0f - 2.0f * v) * 1000.0;
    }
}

TEST (FxNodeFreqShifter, FactoryBuildsTheFrequencyShifterForType15)
{
    auto node = createEffectNode (freqShifterType);
    EXPECT_NE (dynamic_cast<FrequencyShifter*> (node.get()), nullptr);
}

// A 1 kHz sine comes out moved by the F-Shift frequency (positive goes up) at 0.7 of its
// amplitude; with NSB 0 the opposite sideband stays far below, with NSB n it is 0.7 n.
TEST (FxNodeFreqShifter, SineIsShiftedByTheKnobFrequency)
{
    struct Case
    {
        double sampleRate;
        float knob;
        float nsb;
    };
    const Case cases[] = {
        { 44100.0, 0.75f, 0.0f }, // +182.7 Hz
        { 44100.0, 0.25f, 0.0f }, // -182.7 Hz
        { 48000.0, 0.9f, 0.0f },
        { 48000.0, 0.1f, 0.0f },
        { 96000.0, 1.0f, 0.0f }, // +999 Hz
        { 44100.0, 0.75f, 0.5f },
        { 44100.0, 0.8f, 1.0f }, // both sidebands
    };

    constexpr double inputHz = 1000.0;
    constexpr float amplitude = 0.5f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, F-Shift " << c.knob << ", NSB " << c.nsb);
        auto runner = makeFrequencyShifter (c.sampleRate, 128);
        runner.setKnobs ({ c.knob, c.nsb, 0.0f, 0.0f });

        const int skip = (int) (0.05 * c.sampleRate);
        const int length = (int) (0.3 * c.sampleRate);
        auto buffer = nodetest::sine (skip + length, inputHz, c.sampleRate, amplitude);
        runner.process (buffer, 128);

        const double shift = shiftHzFor (c.knob);
        EXPECT_NEAR (frequencyShifterOf (runner).getShiftHz(), shift, 1.0e-3);

        for (int ch = 0; ch < 2; ++ch)
        {
            const double wanted = measure::windowedAmplitude (buffer, ch, skip, skip + length, inputHz + shift, c.sampleRate);
            const double opposite = measure::windowedAmplitude (buffer, ch, skip, skip + length, inputHz - shift, c.sampleRate);

            EXPECT_NEAR (wanted, 0.7 * amplitude, 0.02 * amplitude);

            if (c.nsb == 0.0f)
                EXPECT_LT (opposite, wanted * 0.01); // at least 40 dB down
            else
                EXPECT_NEAR (opposite, 0.7 * c.nsb * amplitude, 0.02 * amplitude);
        }
    }
}

// F-Shift at 0.5 (the default): no shift, the phase stays 0, cosine 1 and sine 0, so the
// output is 0.7 (1 + NSB) times chain A's output: a 1 kHz sine stays at 1 kHz.
TEST (FxNodeFreqShifter, CentredShiftPassesChainAScaledByNsb)
{
    const float nsbValues[] = { 0.0f, 0.5f, 1.0f };

    for (float nsb : nsbValues)
    {
        SCOPED_TRACE (testing::Message() << "NSB " << nsb);
        auto runner = makeFrequencyShifter (44100.0, 256);
        runner.setKnobs ({ 0.5f, nsb, 0.0f, 0.0f });
        auto buffer = nodetest::sine (22050, 1000.0, 44100.0, 0.5f);
        runner.process (buffer, 256);

        EXPECT_EQ (frequencyShifterOf (runner).getPhase(), 0.0f);
        EXPECT_NEAR (measure::windowedAmplitude (buffer, 0, 4410, 4410 + 16384, 1000.0, 44100.0),
                     0.7 * (1.0 + nsb) * 0.5, 0.01);
    }
}

// F-Shift from 0.5 to 1: the shift steps once per block and reaches 999 Hz after
// floor (fs x 0.0001) blocks.
TEST (FxNodeFreqShifter, ShiftReachesItsTargetAfterOneStepPerBlock)
{
    const double rates[] = { 44100.0, 96000.0, 192000.0 };

    for (double fs : rates)
    {
        SCOPED_TRACE (testing::Message() << fs << " Hz");
        auto runner = makeFrequencyShifter (fs, 32);
        runner.setKnobs ({ 1.0f, 0.0f, 0.0f, 0.0f });
        const int steps = (int) std::floor (fs * (double) 0.0001f);

        auto block = nodetest::silence (32);
        double previous = 0.0;
        for (int k = 1; k <= steps; ++k)
        {
            runner.processBlock (block, 0, 32);
            const double now = frequencyShifterOf (runner).getShiftHz();
            EXPECT_GT (now, previous);
            if (k < steps)
            {
                EXPECT_LT (now, shiftHzFor (1.0f) - 1.0);
            }
            previous = now;
        }
        EXPECT_NEAR (frequencyShifterOf (runner).getShiftHz(), shiftHzFor (1.0f), 1.0e-3);
        EXPECT_NEAR (frequencyShifterOf (runner).getShiftHz(), 998.96, 0.01);
    }
}

// Gain knob: 12 v dB on the shifted signal.
TEST (FxNodeFreqShifter, GainKnobGivesTwelveDecibelsAtOne)
{
    auto run = [] (float gain) {
        auto runner = makeFrequencyShifter (44100.0, 64);
        runner.setKnobs ({ 0.7f, 0.3f, gain, 0.0f });
        auto buffer = nodetest::whiteNoise (4410, 0.5f, 8);
        runner.process (buffer, 64);
        return buffer;
    };

    const auto reference = run (0.0f);
    const auto louder = run (1.0f);

    for (int i = 200; i < reference.getNumSamples(); i += 13)
        EXPECT_NEAR (louder.getSample (1, i), 3.9810717f * reference.getSample (1, i), 1.0e-5f);
}
