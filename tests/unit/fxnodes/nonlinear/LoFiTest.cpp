#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "NodeTestHarness.h"
#include "fxnodes/nonlinear/Clipper.h"
#include "fxnodes/nonlinear/LoFi.h"
#include "fxnodes/nonlinear/Overdrive.h"

using namespace mbfx::nodes::nonlinear;
using namespace mbfx::nodes;

namespace
{
    constexpr auto kLofiType = EffectType::loFi;
    using nodetest::kRate;
    using nodetest::kFadeInSamples;

    LoFi& lofiOf (nodetest::NodeRunner& r) { return dynamic_cast<LoFi&> (r.getNode()); }

    // Prepared for blocks of up to 4096 samples, the longest the tests hand the quantizers.
    nodetest::NodeRunner lofiRunner() { return nodetest::NodeRunner::ofType (kLofiType, kRate, 4096); }

    // Lets the bit-depth and hold smoothers (13 blocks at 44.1 kHz) settle on the knobs.
    LoFi& settle (nodetest::NodeRunner& runner, float bitDepth, float sampleRate)
    {
        runner.setKnobs ({ bitDepth, sampleRate, 0.0f, 1.0f });
        auto b = nodetest::silence (64 * 20);
        runner.process (b, 64);
        return lofiOf (runner);
    }

    juce::AudioBuffer<float> stereoOf (const std::vector<float>& values)
    {
        juce::AudioBuffer<float> b (2, (int) values.size());
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < values.size(); ++i)
                b.setSample (ch, (int) i, values[i]);
        return b;
    }
}

// BitDep v gives 2 + 14 v^2 bits and Q = max (2^(bits - 1), 2) steps per unit, rounded half away
// from zero: BitDep 0 leaves only 0, +-0.5 and +-1; BitDep 1 is 16 bits (Q = 32768).
TEST (FxNodeLofi, BitDepthSetsTheQuantizerSteps)
{
    const std::vector<float> in { 0.2f, 0.26f, 0.3f, 0.74f, 0.76f, 1.0f, -0.3f, -0.8f, 0.123456f, -0.654321f };

    const struct
    {
        float knob;
        double q;
    } cases[] = {
        { 0.0f, 2.0 },
        { 0.5f, std::pow (2.0, 4.5) },
        { 1.0f, 32768.0 },
    };

    for (const auto& c : cases)
    {
        auto runner = lofiRunner();
        auto& node = settle (runner, c.knob, 1.0f);
        EXPECT_FLOAT_EQ (node.getBitsTarget(), 2.0f + 14.0f * c.knob * c.knob);
        EXPECT_FALSE (node.isRateReductionOn());

        auto b = stereoOf (in);
        node.quantizePlain (juce::dsp::AudioBlock<float> (b), b.getNumSamples());

        for (size_t i = 0; i < in.size(); ++i)
        {
            const double x = in[i];
            const double expected = std::copysign (std::round (std::abs (x) * c.q) / c.q, x);
            EXPECT_NEAR (b.getSample (0, (int) i), expected, 1.0e-6) << "knob " << c.knob << " x " << x;
            EXPECT_EQ (b.getSample (1, (int) i), b.getSample (0, (int) i));
        }
    }

    // The two-bit levels in full.
    auto runner = lofiRunner();
    auto b = stereoOf (in);
    settle (runner, 0.0f, 1.0f).quantizePlain (juce::dsp::AudioBlock<float> (b), b.getNumSamples());
    const float twoBit[] = { 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, -0.5f, -1.0f, 0.0f, -0.5f };
    for (size_t i = 0; i < std::size (twoBit); ++i)
        EXPECT_EQ (b.getSample (0, (int) i), twoBit[i]) << i;
}

// Plain mode: any sample strictly between -0.01 and 0.01 becomes silence.
TEST (FxNodeLofi, PlainModeSilencesSamplesBelowOneHundredth)
{
    auto runner = lofiRunner();
    auto b = stereoOf ({ 0.0099f, -0.0099f, 0.0101f, -0.0101f, 0.00001f });
    settle (runner, 1.0f, 1.0f).quantizePlain (juce::dsp::AudioBlock<float> (b), b.getNumSamples());

    EXPECT_EQ (b.getSample (0, 0), 0.0f);
    EXPECT_EQ (b.getSample (0, 1), 0.0f);
    EXPECT_NEAR (b.getSample (0, 2), 0.0101f, 1.0f / 65536.0f);
    EXPECT_NEAR (b.getSample (0, 3), -0.0101f, 1.0f / 65536.0f);
    EXPECT_EQ (b.getSample (0, 4), 0.0f);
}

// The noise-shaped quantizer carries its error on, so at two bits a steady 0.3 comes out as a
// pattern of 0 and 0.5 whose average is 0.3 (plain mode gives a steady 0.5).
TEST (FxNodeLofi, NoiseShapedModeKeepsTheAverageLevel)
{
    auto runner = lofiRunner();
    auto& node = settle (runner, 0.0f, 1.0f);

    juce::AudioBuffer<float> b (2, 4096);
    juce::FloatVectorOperations::fill (b.getWritePointer (0), 0.3f, 4096);
    juce::FloatVectorOperations::fill (b.getWritePointer (1), -0.3f, 4096);
    node.quantizeShaped (juce::dsp::AudioBlock<float> (b), b.getNumSamples());

    for (int ch = 0; ch < 2; ++ch)
    {
        double sum = 0.0;
        for (int i = 0; i < 4096; ++i)
        {
            const float y = b.getSample (ch, i);
            ASSERT_TRUE (y == 0.0f || y == 0.5f || y == -0.5f || y == 1.0f || y == -1.0f) << y;
            sum += y;
        }
        EXPECT_NEAR (sum / 4096.0, ch == 0 ? 0.3 : -0.3, 0.002) << ch;
    }

    auto plain = nodetest::silence (16);
    plain.clear();
    for (int i = 0; i < 16; ++i)
        plain.setSample (0, i, 0.3f);
    node.quantizePlain (juce::dsp::AudioBlock<float> (plain), 16);
    EXPECT_EQ (plain.getSample (0, 15), 0.5f);
}

// SampRate 0: rate 0.003 fs, each value held for floor (fs / rate) = 333 samples. The hold
// counter is shared: channel 0 runs first, channel 1 continues its count.
TEST (FxNodeLofi, SampleAndHoldHoldsFor333SamplesWithOneCounterForBothChannels)
{
    auto runner = lofiRunner();
    auto& node = settle (runner, 1.0f, 0.0f);
    EXPECT_TRUE (node.isRateReductionOn());
    EXPECT_NEAR (node.getHoldTarget(), 333.333f, 0.01f);

    // A rising ramp, so that every newly held value differs from the previous one.
    const int n = 1500;
    juce::AudioBuffer<float> b (2, n);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, 0.1f + 0.0005f * (float) i + 0.2f * (float) ch);
    const auto input = b;
    const int counterBefore = node.getHoldCounter();
    node.quantizePlain (juce::dsp::AudioBlock<float> (b), n);

    // Where a new value is taken in channel 0 then channel 1, counted as one run of 2n samples.
    std::vector<int> stores;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
        {
            // Each channel starts from its own held sample, 0 after the silence.
            const float previous = i > 0 ? b.getSample (ch, i - 1) : 0.0f;
            if (b.getSample (ch, i) != previous)
            {
                stores.push_back (ch * n + i);
                EXPECT_NEAR (b.getSample (ch, i), input.getSample (ch, i), 1.0f / 65536.0f);
            }
        }

    ASSERT_GE (stores.size(), 8u);
    EXPECT_EQ (stores.front(), juce::jmax (0, counterBefore - 1));
    for (size_t s = 1; s < stores.size(); ++s)
        EXPECT_EQ (stores[s] - stores[s - 1], 333) << s;
}

// SampRate 1 without a lane turns the hold off; with a lane it stays on but holds for one
// sample, which sounds the same.
TEST (FxNodeLofi, FullSampleRateHoldsOneSampleWithALaneAndNoneWithout)
{
    auto input = nodetest::sine (kFadeInSamples + 2000, 3000.0, kRate, 0.5f);

    auto plainRunner = nodetest::NodeRunner::ofType (kLofiType, kRate, 128);
    plainRunner.setKnobs ({ 0.6f, 1.0f, 0.0f, 1.0f });
    auto a = input;
    plainRunner.process (a);
    EXPECT_FALSE (lofiOf (plainRunner).isRateReductionOn());

    auto laneRunner = nodetest::NodeRunner::ofType (kLofiType, kRate, 128);
    laneRunner.setKnobs ({ 0.6f, 1.0f, 0.0f, 1.0f });
    laneRunner.setLaneConstant (1, 0.0f);
    auto b = input;
    laneRunner.process (b);
    EXPECT_TRUE (lofiOf (laneRunner).isRateReductionOn());
    EXPECT_FLOAT_EQ (lofiOf (laneRunner).getHoldTarget(), 1.0f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << ch << " " << i;
}

// The plain quantizer with its sample-and-hold step against a sample-by-sample model: per
// sample the shared counter counts down and, where it runs out, the channel takes a newly
// quantized sample and the counter restarts at the hold length. Hold lengths from none to
// hundreds of samples, blocks that cut the held stretches anywhere (a long one quantizing more
// than a few hundred held samples), and inputs with silence, huge values, infinities and NaN,
// compared to the bit, with the quantizer eight and four samples at a time.
TEST (FxNodeLofi, PlainQuantizerWithHoldMatchesTheSampleBySampleModel)
{
    const int blockLengths[] = { 1, 7, 64, 300, 3, 1500, 2, 512, 33 };
    int total = 0;
    for (const int n : blockLengths)
        total += n;

    std::vector<float> input ((size_t) total);
    juce::Random random (7);
    for (auto& x : input)
        x = (random.nextFloat() * 2.0f - 1.0f) * (random.nextFloat() < 0.1f ? 0.02f : 1.5f);
    input[5] = 200.0f;
    input[80] = -3.0e7f;
    input[81] = std::numeric_limits<float>::infinity();
    input[400] = std::numeric_limits<float>::quiet_NaN();
    input[401] = -0.0f;

    const auto same = [] (float a, float b) { return std::isnan (a) ? std::isnan (b) : std::memcmp (&a, &b, sizeof (float)) == 0; };

    // Rate knob 1 turns the hold off; the others hold about 1, 2, 3, 10, 77 and 333 samples.
    for (const bool wideLanes : { true, false })
    {
        for (const float rateKnob : { 1.0f, 0.8f, 0.6f, 0.5f, 0.3f, 0.1f, 0.0f })
            for (const float bitKnob : { 0.0f, 0.5f, 1.0f })
            {
                auto runner = lofiRunner();
                auto& node = settle (runner, bitKnob, rateKnob);
                const bool holding = node.isRateReductionOn();
                const int reload = (int) node.getHoldTarget();
                const float q = std::max (std::pow (2.0f, node.getBitsTarget() - 1.0f), 2.0f);
                const float invQ = 1.0f / q;
                const auto quantize = [q, invQ] (float x) {
                    if (std::abs (x) < 0.01f)
                        x = 0.0f;
                    const float sign = x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
                    return std::round (std::abs (x) * q) * invQ * sign;
                };

                // The model, from the counter the settling left and held samples of silence.
                std::vector<float> expected[2];
                int counter = node.getHoldCounter();
                float held[2] = { 0.0f, 0.0f };
                int start = 0;
                for (const int n : blockLengths)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = start; i < start + n; ++i)
                        {
                            const float x = input[(size_t) i] * (ch == 0 ? 1.0f : -0.75f);
                            if (! holding)
                            {
                                expected[ch].push_back (quantize (x));
                                continue;
                            }
                            if (--counter <= 0)
                            {
                                held[ch] = quantize (x);
                                counter = reload;
                            }
                            expected[ch].push_back (held[ch]);
                        }
                    start += n;
                }

                start = 0;
                for (const int n : blockLengths)
                {
                    juce::AudioBuffer<float> b (2, n);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < n; ++i)
                            b.setSample (ch, i, input[(size_t) (start + i)] * (ch == 0 ? 1.0f : -0.75f));
                    node.quantizePlain (juce::dsp::AudioBlock<float> (b), n, wideLanes);

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < n; ++i)
                        {
                            const float want = expected[ch][(size_t) (start + i)];
                            ASSERT_TRUE (same (b.getSample (ch, i), want))
                                << "rate " << rateKnob << " bits " << bitKnob << " hold " << reload << " wide " << wideLanes << " channel " << ch
                                << " sample " << start + i << ": " << b.getSample (ch, i) << " against " << want;
                        }
                    start += n;
                }
                if (holding)
                {
                    EXPECT_EQ (node.getHoldCounter(), counter) << "rate " << rateKnob << " bits " << bitKnob;
                }
            }
    }
}

// At 16 bits without hold the node is its filters and 0.9 x 1.11 = 0.999 in level; the input
// fades in over floor (0.3 fs) samples after prepare.
TEST (FxNodeLofi, SixteenBitsPassesAtUnityAfterTheFadeIn)
{
    auto runner = nodetest::NodeRunner::ofType (kLofiType, kRate, 256);
    runner.setKnobs ({ 1.0f, 1.0f, 0.0f, 1.0f });
    auto b = nodetest::sine (kFadeInSamples + 8820, 1000.0, kRate, 0.5f);
    const auto input = b;
    runner.process (b);

    const double full = measure::rms (b, 0, kFadeInSamples + 2205) / measure::rms (input, 0, kFadeInSamples + 2205);
    EXPECT_NEAR (full, 0.999, 0.002);

    // Around the middle of the fade the level is about half.
    const double half = measure::rms (b, 0, 6000, 7230) / measure::rms (input, 0, 6000, 7230);
    EXPECT_NEAR (half / full, 6615.0 / kFadeInSamples, 0.02);
    EXPECT_LT (measure::peak (juce::AudioBuffer<float> (b.getArrayOfWritePointers(), 2, 0, 20)), 0.002f);
}

// Cutoff ranges of the lo-fi, overdrive and clipper filters, with the top limited to fs / 2.
TEST (FxNodeLofi, NonlinearNodesMapHighpassAndLowpassOntoTheirRanges)
{
    const struct
    {
        EffectType type;
        int hpKnob, lpKnob;
        double rate;
        float hpMin, hpMax, lpMin, lpMax;
    } cases[] = {
        { EffectType::loFi, 2, 3, 44100.0, 20.0f, 5000.0f, 100.0f, 20000.0f },
        { EffectType::loFi, 2, 3, 22050.0, 20.0f, 5000.0f, 100.0f, 11025.0f },
        { EffectType::overdrive, 1, 2, 44100.0, 20.0f, 5000.0f, 60.0f, 18000.0f },
        { EffectType::overdrive, 1, 2, 22050.0, 20.0f, 5000.0f, 60.0f, 11025.0f },
        { EffectType::clipper, 1, 2, 44100.0, 20.0f, 18000.0f, 60.0f, 19000.0f },
        { EffectType::clipper, 1, 2, 22050.0, 20.0f, 11025.0f, 60.0f, 11025.0f },
    };

    for (const auto& c : cases)
    {
        for (float position : { 0.0f, 1.0f })
        {
            // The positions ramp once per block over floor (0.0005 fs) blocks.
            auto runner = nodetest::NodeRunner::ofType (c.type, c.rate, 64);
            runner.setKnob (c.hpKnob, position);
            runner.setKnob (c.lpKnob, 1.0f - position);
            auto b = nodetest::silence (64 * 40);
            runner.process (b);

            // Positions are kept within 0.00001..0.999999 of the range.
            auto& node = runner.getNode();
            const auto& filters = c.type == EffectType::loFi        ? dynamic_cast<LoFi&> (node).getFilters()
                                  : c.type == EffectType::overdrive ? dynamic_cast<Overdrive&> (node).getFilters()
                                                                    : dynamic_cast<Clipper&> (node).getFilters();
            const float hpExpected = position == 0.0f ? c.hpMin : c.hpMax;
            const float lpExpected = position == 0.0f ? c.lpMax : c.lpMin;
            EXPECT_NEAR (filters.highpass.cutoff, hpExpected, hpExpected * 1.0e-4f) << "type " << numberOf (c.type) << " fs " << c.rate;
            EXPECT_NEAR (filters.lowpass.cutoff, lpExpected, lpExpected * 1.0e-4f) << "type " << numberOf (c.type) << " fs " << c.rate;
        }
    }
}
