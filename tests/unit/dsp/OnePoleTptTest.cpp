/*
 * Tests OnePoleTpt: setup takes the sample rate from a JUCE ProcessSpec, raises it to at least
 * 1000 Hz and derives the gain G from the stored cutoff, and setCutoff later recomputes G with
 * that stored rate. The block calls and the per-sample steps run low-pass or high-pass from one
 * state per channel, with two states kept. Block calls also flush tiny or non-finite states once
 * the block ends, which the per-sample steps leave to their caller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "NodeTestHarness.h"
#include "dsp/OnePoleTpt.h"

using namespace mbfx::dsp;

namespace
{
    // Reference gain from the bilinear prewarp: t = tan (pi fc / fs), G = t / (1 + t); for 1000 Hz
    // at 44.1 kHz, t ≈ 0.07136 and G ≈ 0.0666.
    double expectedG (double cutoff, double sampleRate)
    {
        const double t = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
        return t / (1.0 + t);
    }

}

TEST (OnePoleTpt, SetupDerivesGFromThePrewarpedCutoff)
{
    OnePoleTpt f;
    f.cutoff = 1000.0f;
    f.setup ({ 44100.0, 512, 2 });

    EXPECT_EQ (f.sampleRate, 44100.0f);
    EXPECT_FLOAT_EQ (f.invSampleRate, 1.0f / 44100.0f);
    EXPECT_NEAR (f.G, expectedG (1000.0, 44100.0), 1e-6);
}

// No cutoff is set here, so the expected G, that of 10 Hz at the raised 1000 Hz rate, is the
// filter's default cutoff.
TEST (OnePoleTpt, SampleRatesBelow1000HzRunAt1000Hz)
{
    OnePoleTpt f;
    f.setup ({ 500.0, 16, 2 });

    EXPECT_EQ (f.sampleRate, 1000.0f);
    EXPECT_FLOAT_EQ (f.invSampleRate, 0.001f);
    EXPECT_NEAR (f.G, expectedG (10.0, 1000.0), 1e-6);
}

TEST (OnePoleTpt, SetupLeavesStatesAlone)
{
    OnePoleTpt f;
    f.state[0] = 0.25f;
    f.state[1] = -0.5f;
    f.setup ({ 48000.0, 16, 2 });
    EXPECT_EQ (f.state[0], 0.25f);
    EXPECT_EQ (f.state[1], -0.5f);
}

// At the cutoff each output is at half power, an amplitude of sqrt (0.5) ≈ 0.707, and the two
// outputs are complementary, so low plus high gives back the input sample by sample.
TEST (OnePoleTpt, OutputsAreHalfPowerAtTheCutoffAndSumToTheInput)
{
    const double fs = 48000.0;
    const int n = 9600;
    const auto input = nodetest::sine (n, 1000.0, fs);

    OnePoleTpt lp, hp;
    lp.cutoff = hp.cutoff = 1000.0f;
    lp.setup ({ fs, (juce::uint32) n, 2 });
    hp.setup ({ fs, (juce::uint32) n, 2 });

    auto low = input, high = input;
    juce::dsp::AudioBlock<float> lowBlock (low), highBlock (high);
    lp.processLowpass (juce::dsp::ProcessContextReplacing<float> (lowBlock), n);
    hp.processHighpass (juce::dsp::ProcessContextReplacing<float> (highBlock), n);

    EXPECT_NEAR (measure::channelPeak (low, 0, low.getNumSamples() / 2), std::sqrt (0.5), 2e-3);
    EXPECT_NEAR (measure::channelPeak (high, 1, high.getNumSamples() / 2), std::sqrt (0.5), 2e-3);

    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (low.getSample (0, i) + high.getSample (0, i), input.getSample (0, i), 1e-5);
}

// At 200 Hz the time constant is about 48000 / (2 pi 200) ≈ 38 samples, so 4800 samples of
// constant 1 settle the low-pass on 1 and the high-pass on 0; two more of the call forms are used
// here.
TEST (OnePoleTpt, LowpassSettlesOnDcAndHighpassRemovesIt)
{
    OnePoleTpt lp, hp;
    lp.cutoff = hp.cutoff = 200.0f;
    lp.setup ({ 48000.0, 4800, 2 });
    hp.setup ({ 48000.0, 4800, 2 });

    juce::AudioBuffer<float> low (2, 4800), high (2, 4800);
    low.clear();
    high.clear();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4800; ++i)
            low.setSample (ch, i, 1.0f), high.setSample (ch, i, 1.0f);

    juce::dsp::AudioBlock<float> lowBlock (low), highBlock (high);
    lp.processLowpass (juce::dsp::ProcessContextReplacing<float> (lowBlock));
    hp.processHighpass (highBlock, 4800);

    EXPECT_NEAR (low.getSample (1, 4799), 1.0f, 1e-4);
    EXPECT_NEAR (high.getSample (1, 4799), 0.0f, 1e-4);
}

// An impulse on channel 0 only: channel 1's state and output must stay zero, so no state is shared
// between channels.
TEST (OnePoleTpt, ChannelsKeepTheirOwnStates)
{
    OnePoleTpt f;
    f.cutoff = 500.0f;
    f.setup ({ 48000.0, 8, 2 });

    juce::AudioBuffer<float> b (2, 8);
    b.clear();
    b.setSample (0, 0, 1.0f);
    juce::dsp::AudioBlock<float> block (b);
    f.processLowpass (block, 8);

    EXPECT_GT (f.state[0], 0.0f);
    EXPECT_EQ (f.state[1], 0.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (b.getSample (1, i), 0.0f);
}

TEST (OnePoleTpt, StatesAreFlushedAt1e8AndWhenNotFinite)
{
    struct Case
    {
        float state;
        float expected;
    };
    // Magnitudes up to and including 1e-8 are zeroed, 1.1e-8 survives, and every non-finite state
    // is reset to 0.
    const Case cases[] = {
        { 1.0e-8f, 0.0f },
        { -1.0e-8f, 0.0f },
        { 1.1e-8f, 1.1e-8f },
        { -1.1e-8f, -1.1e-8f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::infinity(), 0.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f },
    };

    for (const auto& c : cases)
    {
        OnePoleTpt f;
        f.setup ({ 48000.0, 8, 2 });

        // An empty block: only the end-of-block flush touches the states (both of them, even
        // for a mono block).
        juce::AudioBuffer<float> b (1, 8);
        b.clear();
        f.state[0] = f.state[1] = c.state;
        f.processLowpass (juce::dsp::AudioBlock<float> (b), 0);

        EXPECT_EQ (f.state[0], c.expected) << c.state;
        EXPECT_EQ (f.state[1], c.expected) << c.state;
    }
}

TEST (OnePoleTpt, CutoffAtOrAboveNyquistIsHeldJustUnderIt)
{
    // At 22.05 kHz a cutoff at Nyquist (11025 Hz) or beyond it takes the coefficient of 0.49 fs;
    // a cutoff just under that, 0.48 fs, is used as given. The held filter stays stable: a
    // bilinear one-pole low-pass never lets more than twice its input's peak through.
    const double fs = 22050.0;
    const struct
    {
        float cutoff;
        double used;
    } cases[] = {
        { 16000.0f, measure::heldCutoffRatio * fs },
        { 11025.0f, measure::heldCutoffRatio * fs },
        { 11024.9f, measure::heldCutoffRatio * fs },
        { (float) (0.48 * fs), 0.48 * fs },
    };

    for (const auto& c : cases)
    {
        OnePoleTpt f;
        f.cutoff = c.cutoff;
        // Held at 0.49 fs, tan (0.49 pi) ≈ 31.8 gives G ≈ 0.97; at 0.48 fs, tan ≈ 15.9 gives G ≈
        // 0.94, both below 1.
        f.setup ({ fs, 2205, 2 });
        EXPECT_NEAR (f.G, expectedG (c.used, fs), 1e-6) << c.cutoff;
        EXPECT_LT (f.G, 1.0f) << c.cutoff;

        auto b = nodetest::whiteNoise (2205);
        f.processLowpass (juce::dsp::AudioBlock<float> (b), 2205);
        EXPECT_LE (measure::peak (b), 2.0f) << c.cutoff; // unstable (G about 5.3 at 16 kHz) without the hold
    }

    // 20 kHz at 44.1 kHz (0.4535 fs) lies under the hold and is used as given.
    OnePoleTpt f;
    f.cutoff = 20000.0f;
    f.setup ({ 44100.0, 16, 2 });
    EXPECT_NEAR (f.G, expectedG (20000.0, 44100.0), 1e-6);
}

// NaN and negative cutoffs set G to 0, while infinity is treated like any cutoff past Nyquist and
// held at 0.49 fs.
TEST (OnePoleTpt, CutoffThatIsNotAPositiveNumberFreezesTheFilter)
{
    OnePoleTpt f;
    f.setup ({ 48000.0, 16, 2 });

    f.setCutoff (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (f.G, 0.0f);
    f.setCutoff (-5.0f);
    EXPECT_EQ (f.G, 0.0f);

    f.setCutoff (std::numeric_limits<float>::infinity());
    EXPECT_NEAR (f.G, expectedG (measure::heldCutoffRatio * 48000.0, 48000.0), 1e-6);
}

// setCutoff keeps the new cutoff and reuses the rate stored by setup, here 96 kHz.
TEST (OnePoleTpt, SetCutoffRecomputesWithTheStoredRate)
{
    OnePoleTpt f;
    f.setup ({ 96000.0, 16, 2 });
    f.setCutoff (2500.0f);
    EXPECT_EQ (f.cutoff, 2500.0f);
    EXPECT_NEAR (f.G, expectedG (2500.0, 96000.0), 1e-6);
}

// ASSERT_EQ demands bit-identical results, so the block loop and the per-sample step must do the
// same arithmetic in the same order.
TEST (OnePoleTpt, PerSampleStepsMatchTheBlockOperationsAndLeaveTinyStatesAlone)
{
    const auto input = nodetest::whiteNoise (300, 0.8f, 77);

    for (const bool highpass : { false, true })
    {
        OnePoleTpt blockFilter, sampleFilter;
        blockFilter.cutoff = sampleFilter.cutoff = 2500.0f;
        blockFilter.setup ({ 44100.0, 512, 2 });
        sampleFilter.setup ({ 44100.0, 512, 2 });

        auto block = input;
        juce::dsp::AudioBlock<float> audio (block);
        if (highpass)
            blockFilter.processHighpass (audio, 300);
        else
            blockFilter.processLowpass (audio, 300);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 300; ++i)
            {
                const float x = input.getSample (ch, i);
                const float y = highpass ? sampleFilter.processHighpassSample (ch, x)
                                         : sampleFilter.processLowpassSample (ch, x);
                ASSERT_EQ (y, block.getSample (ch, i)) << "highpass " << highpass << ", channel " << ch << ", sample " << i;
            }

        // The block operation flushes a state of 1e-8 or less after the block; the per-sample
        // step leaves that to its caller.
        sampleFilter.state[0] = blockFilter.state[0] = 5.0e-9f;
        sampleFilter.processLowpassSample (0, 0.0f);
        auto one = nodetest::silence (1);
        juce::dsp::AudioBlock<float> oneBlock (one);
        blockFilter.processLowpass (oneBlock, 1);
        EXPECT_NE (sampleFilter.state[0], 0.0f);
        EXPECT_EQ (blockFilter.state[0], 0.0f);
    }
}
