#include <gtest/gtest.h>

#include "NodeTestHarness.h"
#include "fxnodes/shifter/PitchShifter.h"

using namespace mbfx::nodes;
using namespace mbfx::nodes::shifter;

namespace
{
    constexpr auto pitchShifterType = EffectType::pitchShifter;
    constexpr int windowCentre = 2512;

    nodetest::NodeRunner makeShifter (double sampleRate, int blockSize)
    {
        return nodetest::NodeRunner::ofType (pitchShifterType, sampleRate, blockSize);
    }

    const PitchShifter& shifterOf (nodetest::NodeRunner& runner)
    {
        return dynamic_cast<const PitchShifter&> (runner.getNode());
    }
}

TEST (FxNodePitchShifter, FactoryBuildsThePitchShifterForType14)
{
    auto node = createEffectNode (pitchShifterType);
    EXPECT_NE (dynamic_cast<PitchShifter*> (node.get()), nullptr);
}

// Both shift knobs at 0.5: every block returns the taps to the window centre, so each channel
// is its input delayed by 2512 samples (0.25 in, 4 out and 0 dB gain cancel).
TEST (FxNodePitchShifter, CentredKnobsDelayTheInputByTheWindowCentre)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
    };
    const Case cases[] = { { 44100.0, 1 }, { 44100.0, 64 }, { 48000.0, 512 }, { 96000.0, 17 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, block " << c.blockSize);
        auto runner = makeShifter (c.sampleRate, c.blockSize);
        runner.setKnobs ({ 0.5f, 0.5f, 0.0f, 0.0f });

        const auto input = nodetest::whiteNoise (8000, 0.8f, 77);
        auto buffer = input;
        runner.process (buffer, c.blockSize);

        double worst = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float expected = i >= windowCentre ? input.getSample (ch, i - windowCentre) : 0.0f;
                worst = std::max (worst, (double) std::abs (buffer.getSample (ch, i) - expected));
            }

        EXPECT_LT (worst, 1.0e-5);
    }
}

// Gain knob: 12 v dB on the delayed signal.
TEST (FxNodePitchShifter, GainKnobGivesTwelveDecibelsAtOne)
{
    struct Case
    {
        float knob;
        float expectedGain;
    };
    const Case cases[] = { { 0.0f, 1.0f }, { 0.5f, 1.9952623f }, { 1.0f, 3.9810717f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "gain knob " << c.knob);
        auto runner = makeShifter (44100.0, 64);
        runner.setKnobs ({ 0.5f, 0.5f, c.knob, 0.0f });

        const auto input = nodetest::whiteNoise (6000, 0.5f, 5);
        auto buffer = input;
        runner.process (buffer, 64);

        for (int i = windowCentre; i < buffer.getNumSamples(); i += 97)
            EXPECT_NEAR (buffer.getSample (0, i), c.expectedGain * input.getSample (0, i - windowCentre), 1.0e-5f);
    }
}

// A knob value v plays the channel at the rate 1 - speed: below 0.5 speed = min (0.5, 0.5 - v),
// above 0.5 speed = -4 (v - 0.5), each times 0.011 with Detune on. The output hands over
// between two taps 2500 samples apart every 2500 / |speed| samples; with an input whose period
// divides those 2500 samples the hand-overs are seamless and the sine comes out at exactly
// ratio x f. Any other input frequency lands within one hand-over rate of it, because each
// hand-over steps the phase by the input's phase across the 2500 samples.
TEST (FxNodePitchShifter, SineComesOutAtTheRatioOfTheKnob)
{
    struct Case
    {
        float knob;
        bool detune;
        double ratio;
    };
    const Case cases[] = {
        { 0.0f, false, 0.5 }, // an octave down
        { 0.25f, false, 0.75 },
        { 0.75f, false, 2.0 },
        { 1.0f, false, 3.0 },   // 19.02 semitones up
        { 0.0f, true, 0.9945 }, // -9.5 cents
        { 1.0f, true, 1.022 },  // +37.7 cents
    };

    constexpr double fs = 44100.0;
    constexpr double tapSpacing = 2500.0;
    constexpr double seamlessHz = 28.0 * fs / tapSpacing; // 493.92 Hz: 28 periods in 2500 samples
    constexpr double otherHz = 500.0;
    constexpr int skip = 4410; // past the speed ramp and the first crossfades
    constexpr int length = 65536;

    for (const auto& c : cases)
    {
        for (double inputHz : { seamlessHz, otherHz })
        {
            SCOPED_TRACE (testing::Message() << "knob " << c.knob << (c.detune ? " with Detune" : "")
                                             << ", input " << inputHz << " Hz");

            // Left follows the case; right stays at 0.5 and keeps the input's pitch.
            auto runner = makeShifter (fs, 256);
            runner.setKnobs ({ c.knob, 0.5f, 0.0f, 0.0f });
            runner.setButtons ({ c.detune ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f });

            auto buffer = nodetest::sine (windowCentre + skip + length, inputHz, fs, 0.5f);
            runner.process (buffer, 256);

            const int start = windowCentre + skip;
            const double expectedHz = inputHz * c.ratio;
            const double handOverHz = std::abs (1.0 - c.ratio) * fs / tapSpacing;
            const double tolerance = inputHz == seamlessHz ? 0.1 : handOverHz;

            const double leftHz = measure::peakFrequency (buffer, 0, start, start + length, 100.0, 2000.0, fs);
            const double rightHz = measure::peakFrequency (buffer, 1, start, start + length, 100.0, 2000.0, fs);

            EXPECT_NEAR (leftHz, expectedHz, tolerance);
            EXPECT_NEAR (rightHz, inputHz, 0.1);
        }
    }
}

// L-Shift at 0: position 1 grows by 0.5 per sample and jumps from 5012 to 12, once every
// 10000 samples; both taps always stay inside 12..5012.
TEST (FxNodePitchShifter, OctaveDownWrapsTheTapEveryTenThousandSamples)
{
    auto runner = makeShifter (44100.0, 1);
    runner.setKnobs ({ 0.0f, 0.5f, 0.0f, 0.0f });
    const auto& node = shifterOf (runner);

    auto buffer = nodetest::silence (1);
    std::vector<int> wraps;
    float previous = node.getPosition1 (0);

    for (int i = 0; i < 36000; ++i)
    {
        runner.processBlock (buffer, 0, 1);
        const float p1 = node.getPosition1 (0);
        const float p2 = node.getPosition2 (0);

        ASSERT_GE (p1, 12.0f);
        ASSERT_LE (p1, 5012.0f);
        ASSERT_GE (p2, 12.0f);
        ASSERT_LE (p2, 5012.0f);

        if (p1 < previous)
            wraps.push_back (i);
        previous = p1;
    }

    ASSERT_GE (wraps.size(), 3u);
    for (size_t k = 1; k < wraps.size(); ++k)
        EXPECT_NEAR (wraps[k] - wraps[k - 1], 10000, 1);
}

// Construction puts the right channel's first tap at 12; R-Shift at 0.5 moves it to the centre
// on the first update. With the lane active at exactly 0.5 the taps stop where they are.
TEST (FxNodePitchShifter, CentreSnapOnlyWithoutActiveLane)
{
    PitchShifter fresh;
    EXPECT_EQ (fresh.getPosition1 (0), 2512.0f);
    EXPECT_EQ (fresh.getPosition1 (1), 12.0f);

    auto runner = makeShifter (44100.0, 64);
    const auto& node = shifterOf (runner);
    runner.setKnobs ({ 0.3f, 0.5f, 0.0f, 0.0f });
    auto buffer = nodetest::silence (64);
    runner.processBlock (buffer, 0, 64);
    EXPECT_EQ (node.getPosition1 (1), 2512.0f);

    auto longer = nodetest::silence (4410);
    runner.process (longer, 64);
    const float moved = node.getPosition1 (0);
    EXPECT_NE (moved, 2512.0f);

    // Lane 1 active but all zeros: 0.5 stays 0.5 after the clamp, the speed glides to 0 and
    // the tap stays away from the centre.
    runner.setKnob (0, 0.5f);
    runner.setLaneActive (0, true);
    runner.process (longer, 64);
    const float stopped = node.getPosition1 (0);
    runner.process (longer, 64);
    EXPECT_EQ (node.getPosition1 (0), stopped);
    EXPECT_NE (stopped, 2512.0f);

    // Lane off again: the next block snaps back.
    runner.setLaneActive (0, false);
    runner.processBlock (buffer, 0, 64);
    EXPECT_EQ (node.getPosition1 (0), 2512.0f);
}

// After shifting, a knob returned to exactly 0.5 snaps the taps to a whole-sample position
// where the allpass interpolator's coefficient is 1. Its state must not keep ringing at half
// the sample rate: once the window has emptied, silence in gives silence out.
TEST (FxNodePitchShifter, NoToneAtHalfSampleRateAfterSnapToCentre)
{
    struct Case
    {
        float shiftKnob;
        int blockSize;
    };
    const Case cases[] = { { 0.3f, 64 }, { 0.8f, 512 }, { 0.1f, 17 }, { 0.62f, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "knob " << c.shiftKnob << ", block " << c.blockSize);
        auto runner = makeShifter (44100.0, c.blockSize);
        runner.setKnobs ({ c.shiftKnob, c.shiftKnob, 0.0f, 0.0f });

        auto program = nodetest::whiteNoise (8820, 0.9f, 11);
        runner.process (program, c.blockSize);

        runner.setKnobs ({ 0.5f, 0.5f, 0.0f, 0.0f });
        auto tail = nodetest::silence (16000);
        runner.process (tail, c.blockSize);

        // 5013 samples empty the lines; allow the 0.007 s speed glide and a block on top.
        EXPECT_EQ (measure::peak (tail, 8000), 0.0f);
    }
}

// The line is filled and read in stretches bounded by the block, a stretch limit and the
// ring's end. However the stream is cut into blocks, every sample comes out the same: one up
// and one down shift, through the speed glide, many window wraps and several turns of the ring.
TEST (FxNodePitchShifter, OutputDoesNotDependOnTheBlockLength)
{
    const auto input = nodetest::whiteNoise (30000, 0.8f, 21);

    const auto render = [&] (int blockSize) {
        auto runner = makeShifter (44100.0, blockSize);
        runner.setKnobs ({ 0.2f, 0.85f, 0.3f, 0.0f });
        auto buffer = input;
        runner.process (buffer, blockSize);
        return buffer;
    };

    const auto reference = render (1);

    for (int blockSize : { 17, 512, 1500, 8192 })
    {
        SCOPED_TRACE (testing::Message() << "block " << blockSize);
        const auto output = render (blockSize);

        int mismatches = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                mismatches += output.getSample (ch, i) != reference.getSample (ch, i) ? 1 : 0;

        EXPECT_EQ (mismatches, 0);
    }
}

// Each channel's output depends only on its own input and controls. A mono block moves the
// left channel on alone; from then on the channels are no longer in step and each one runs by
// itself, yet both must come out exactly as in a run where they stayed together.
TEST (FxNodePitchShifter, ChannelsComeOutAloneAsTogether)
{
    constexpr int blockSize = 256;
    constexpr int length = 16000;
    const auto input = nodetest::whiteNoise (length + blockSize, 0.8f, 8);

    struct Case
    {
        float leftKnob, rightKnob;
    };
    const Case cases[] = { { 0.2f, 0.85f }, { 0.9f, 0.05f }, { 0.62f, 0.62f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "knobs " << c.leftKnob << ", " << c.rightKnob);

        // Together: left and right from the start.
        auto together = makeShifter (44100.0, blockSize);
        together.setKnobs ({ c.leftKnob, c.rightKnob, 0.0f, 0.0f });
        juce::AudioBuffer<float> both (2, length + blockSize);
        both.copyFrom (0, 0, input, 0, 0, length + blockSize);
        both.copyFrom (1, 0, input, 1, 0, length + blockSize);
        together.process (both, blockSize);

        // Apart: a first mono block of the left input, then both channels, the right one
        // starting from its first sample.
        auto apart = makeShifter (44100.0, blockSize);
        apart.setKnobs ({ c.leftKnob, c.rightKnob, 0.0f, 0.0f });
        juce::AudioBuffer<float> mono (1, blockSize);
        mono.copyFrom (0, 0, input, 0, 0, blockSize);
        {
            juce::dsp::AudioBlock<float> block (mono);
            juce::dsp::ProcessContextReplacing<float> context (block);
            const auto lanes = juce::dsp::AudioBlock<float> (apart.lanes).getSubBlock (0, (size_t) blockSize);
            const bool inactive[5] = {};
            apart.getNode().process (context, lanes, apart.params, inactive, blockSize);
        }

        juce::AudioBuffer<float> rest (2, length);
        rest.copyFrom (0, 0, input, 0, blockSize, length);
        rest.copyFrom (1, 0, input, 1, 0, length);
        apart.process (rest, blockSize);

        int leftMismatches = 0, rightMismatches = 0;
        for (int i = 0; i < blockSize; ++i)
            leftMismatches += mono.getSample (0, i) != both.getSample (0, i) ? 1 : 0;
        for (int i = 0; i < length; ++i)
        {
            leftMismatches += rest.getSample (0, i) != both.getSample (0, blockSize + i) ? 1 : 0;
            rightMismatches += rest.getSample (1, i) != both.getSample (1, i) ? 1 : 0;
        }

        EXPECT_EQ (leftMismatches, 0);
        EXPECT_EQ (rightMismatches, 0);
        EXPECT_GT (measure::peak (rest, 4000), 0.1f);
    }
}
