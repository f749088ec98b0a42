#include <gtest/gtest.h>

#include "NodeTestHarness.h"
#include "fxnodes/filter/CombFilter.h"

using namespace mbfx::nodes;
using namespace mbfx::nodes::filter;

using nodetest::gainAt;
using measure::pi;

namespace
{
    constexpr auto combType = EffectType::combFilter;

    CombFilter& combOf (nodetest::NodeRunner& runner)
    {
        return dynamic_cast<CombFilter&> (runner.getNode());
    }

    // A prepared comb whose delay followers, FB and Tone already sit at the knob values (the
    // followers otherwise glide up from 10 ms over seconds).
    std::unique_ptr<nodetest::NodeRunner> settledComb (double fs, std::array<float, 4> knobs, bool xfb, int block = 256)
    {
        auto r = std::make_unique<nodetest::NodeRunner> (createEffectNode (combType), fs, block);
        r->setKnobs (knobs);
        r->setButton (2, xfb ? 1.0f : 0.0f);
        r->getNode().setParametersNow ({ knobs[0], knobs[1], knobs[2], knobs[3], 0.0f }, { 0.0f, 0.0f, xfb ? 1.0f : 0.0f, 0.0f });
        return r;
    }

    // Whole and fractional line-1 delay of a Delay1 knob value: 10 ms + 15 ms x the clipped knob.
    struct LineDelay
    {
        int whole;
        float fraction;
    };
    LineDelay line1Delay (float knob, double fs)
    {
        const float t = 0.01f + 0.015f * juce::jlimit (0.001f, 0.999999f, knob);
        const float y = t * (float) fs;
        const float whole = std::floor (y);
        return { (int) whole, y - whole };
    }

    // OnePoleTpt coefficient G = t / (1 + t), t = tan (pi fc / fs), fc held at 0.49 fs where it
    // would reach Nyquist.
    double onePoleG (double fc, double fs)
    {
        const double t = std::tan (pi * measure::heldCutoff (fc, fs) / fs);
        return t / (1.0 + t);
    }
}

// Until the loop returns, the comb's output is 0.3 x its input; the loop's one-sample state
// makes the first echo of sample 0 arrive at floor (delay x fs) + 1, with weight 1 - fraction.
TEST (FxNodeComb, OutputIsTheScaledInputUntilTheCombDelayAndFirstDiffersThere)
{
    struct Case
    {
        double fs;
        float delay1;
    };
    const Case cases[] = { { 48000.0, 0.0f }, { 44100.0, 0.5f }, { 96000.0, 0.26f }, { 22050.0, 1.0f }, { 44100.0, 0.77f } };

    for (const auto& c : cases)
    {
        const auto d = line1Delay (c.delay1, c.fs);
        const int first = d.whole + 1;

        {
            auto runner = settledComb (c.fs, { c.delay1, 0.3f, 0.5f, 0.5f }, false, 64);
            const auto input = nodetest::whiteNoise (first + 200, 0.8f);
            auto out = input;
            runner->process (out, 64);

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < first; ++i)
                    ASSERT_NEAR (out.getSample (ch, i), 0.3f * input.getSample (ch, i), 1.0e-6f)
                        << c.fs << " Hz, Delay1 " << c.delay1 << ", sample " << i;
                EXPECT_GT (std::abs (out.getSample (ch, first) - 0.3f * input.getSample (ch, first)), 1.0e-5f);
            }
        }
        {
            auto runner = settledComb (c.fs, { c.delay1, 0.3f, 0.5f, 0.5f }, false, 64);
            auto out = nodetest::impulse (first + 10, 0, 1.0f);
            runner->process (out, 64);

            EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.3f);
            for (int i = 1; i < first; ++i)
                ASSERT_EQ (out.getSample (0, i), 0.0f) << c.fs << " Hz, Delay1 " << c.delay1 << ", sample " << i;
            EXPECT_NE (out.getSample (0, first), 0.0f) << c.fs << " Hz, Delay1 " << c.delay1;
        }
    }
}

// The first echo of an impulse A, before the allpass line has anything to return:
// 1.3 x a x g x (1 - fraction) x (1 - G150) x G12k x A, with g = 0.5 + 0.45 sqrt (FB) and
// a = 0.1 + 0.8 Tone; G150 and G12k the coefficients of the loop's 150 Hz high-pass and 12 kHz
// low-pass (held at 0.49 fs at 22.05 and 24 kHz, where 12 kHz reaches or passes Nyquist).
TEST (FxNodeComb, FirstEchoCarriesFeedbackToneAndLoopFilters)
{
    struct Case
    {
        double fs;
        float fb, tone;
        double g, a;
    };
    const Case cases[] = {
        { 48000.0, 0.0f, 0.0f, 0.5, 0.1 },
        { 48000.0, 1.0f, 0.0f, 0.95, 0.1 },
        { 48000.0, 0.25f, 1.0f, 0.725, 0.9 },
        { 44100.0, 1.0f, 0.5f, 0.95, 0.5 },
        { 22050.0, 1.0f, 1.0f, 0.95, 0.9 },
        { 24000.0, 0.0f, 0.5f, 0.5, 0.5 },
    };

    for (const auto& c : cases)
    {
        const float delay1 = 0.5f;
        const auto d = line1Delay (delay1, c.fs);
        auto runner = settledComb (c.fs, { delay1, 0.5f, c.fb, c.tone }, false);
        auto out = nodetest::impulse (d.whole + 10, 0, 1.0f);
        runner->process (out);

        const double expected = 1.3 * c.a * c.g * (1.0 - d.fraction)
                                * (1.0 - onePoleG (150.0, c.fs)) * onePoleG (12000.0, c.fs);
        EXPECT_NEAR (out.getSample (0, d.whole + 1), expected, std::abs (expected) * 1.0e-4)
            << c.fs << " Hz, FB " << c.fb << ", Tone " << c.tone;
    }
}

TEST (FxNodeComb, CrossFeedbackDecidesWhetherALeftOnlyInputReachesTheRight)
{
    const double fs = 48000.0;
    for (bool xfb : { false, true })
    {
        auto runner = settledComb (fs, { 0.4f, 0.6f, 0.8f, 0.5f }, xfb);
        auto b = nodetest::whiteNoise ((int) (0.5 * fs), 0.5f);
        b.clear (1, 0, b.getNumSamples());
        runner->process (b);

        const double left = measure::rms (b, 0), right = measure::rms (b, 1);
        if (xfb)
        {
            EXPECT_GT (right, 0.1 * left);
        }
        else
        {
            for (int i = 0; i < b.getNumSamples(); ++i)
                ASSERT_EQ (b.getSample (1, i), 0.0f) << "sample " << i;
        }
    }
}

// At 24 kHz the loop's 12 kHz low-pass would sit at Nyquist, below it beyond: with the full
// feedback a noise burst must ring out finite and bounded, not run away.
TEST (FxNodeComb, LoopLowpassStaysBelowNyquistAtLowSampleRates)
{
    for (double fs : { 22050.0, 24000.0, 32000.0 })
        for (bool xfb : { false, true })
        {
            auto runner = settledComb (fs, { 0.3f, 0.7f, 1.0f, 0.5f }, xfb);
            const int n = (int) (0.5 * fs), burst = (int) (0.1 * fs);
            auto b = nodetest::whiteNoise (n, 1.0f);
            b.clear (0, burst, n - burst);
            b.clear (1, burst, n - burst);
            runner->process (b);

            const auto& node = combOf (*runner);
            EXPECT_GT (node.loopLowpass.G, 0.0f);
            EXPECT_LT (node.loopLowpass.G, 1.0f);
            ASSERT_TRUE (std::isfinite (measure::peak (b))) << fs;
            EXPECT_LT (measure::peak (b), 30.0f) << fs;
            EXPECT_LT (measure::peak (b, n - burst), measure::peak (b)) << fs;
        }
}

// After prepare both delay times glide up from 10 ms and are 63 % of the way to their knob
// values after 0.35 s; knob plus lane is clipped to 0.001..0.999999 first.
TEST (FxNodeComb, DelayTimesGlideUpFromTenMillisecondsAfterPrepare)
{
    const double fs = 48000.0;
    nodetest::NodeRunner runner (createEffectNode (combType), fs, 32);
    runner.setKnobs ({ 1.0f, 0.5f, 0.5f, 0.5f });

    auto first = nodetest::silence (32);
    runner.process (first);
    EXPECT_NEAR (combOf (runner).t1, 0.01f, 1.0e-5f);

    auto b = nodetest::silence ((int) (0.35 * fs) - 32);
    runner.process (b, 32);
    const double reach = 1.0 - std::exp (-1.0);
    EXPECT_NEAR (combOf (runner).t1, 0.01 + 0.015 * 0.999999 * reach, 0.015 * 0.01);
    EXPECT_NEAR (combOf (runner).t2, 0.01 + 0.015 * 0.5 * reach, 0.015 * 0.01);

    // With lanes: 0.5 + 1 clips to 0.999999, 0.5 - 1 to 0.001.
    auto lanes = settledComb (fs, { 0.5f, 0.5f, 0.5f, 0.5f }, false, 32);
    lanes->setLaneConstant (0, 1.0f);
    lanes->setLaneConstant (1, -1.0f);
    auto c = nodetest::silence ((int) (3.0 * fs));
    lanes->process (c, 32);
    EXPECT_NEAR (combOf (*lanes).t1, 0.01f + 0.015f * 0.999999f, 2.0e-4f);
    EXPECT_NEAR (combOf (*lanes).t2, 0.01f + 0.015f * 0.001f, 2.0e-4f);
}

// The delay followers run the one-pole slew recursion sample by sample, also once they have come
// to rest on a steady knob (where a step no longer moves them) and when the knob moves again.
TEST (FxNodeComb, DelayFollowersKeepTheSlewRecursionThroughRestAndMoves)
{
    const double fs = 1000.0;
    const int block = 32;
    nodetest::NodeRunner runner (createEffectNode (combType), fs, block);
    const float c = 1.0f / (0.35f * (float) fs);

    float s[2] = { 0.0f, 0.0f };
    bool rested = false;
    const float moves[][2] = { { 0.6f, 0.2f }, { 0.3f, 0.2f }, { 0.3f, 0.9f } };

    for (const auto& knobs : moves)
    {
        runner.setKnobs ({ knobs[0], knobs[1], 0.5f, 0.5f });

        for (int b = 0; b < 400; ++b)
        {
            auto buffer = nodetest::silence (block);
            runner.process (buffer);

            for (int ch = 0; ch < 2; ++ch)
            {
                const float* got = combOf (runner).delayControls.getReadPointer (ch);
                const float before = s[ch];

                for (int i = 0; i < block; ++i)
                {
                    s[ch] = s[ch] + (knobs[ch] - s[ch]) * c;
                    ASSERT_EQ (got[i], s[ch]) << "knobs " << knobs[0] << "/" << knobs[1] << " block " << b << " channel " << ch;
                }

                rested = rested || s[ch] == before;
            }
        }
    }

    EXPECT_TRUE (rested);
}

// FB and Tone ranges: loop gain 0.5..0.95; allpass coefficient 0.1..0.9, and with a lane the
// coefficient stays within 0.1..0.9.
TEST (FxNodeComb, FeedbackAndToneRanges)
{
    EXPECT_FLOAT_EQ (CombFilter::feedbackGainFor (0.0f), 0.5f);
    EXPECT_FLOAT_EQ (CombFilter::feedbackGainFor (1.0f), 0.95f);

    struct Case
    {
        float tone;
        bool lane;
        float laneValue;
        float expected;
    };
    const Case cases[] = { { 0.0f, false, 0.0f, 0.1f }, { 1.0f, false, 0.0f, 0.9f }, { 1.0f, true, 1.0f, 0.9f }, { 0.0f, true, -1.0f, 0.1f }, { 0.5f, true, 0.1f, 0.6f } };
    for (const auto& c : cases)
    {
        nodetest::NodeRunner runner (createEffectNode (combType), 48000.0, 64);
        runner.setKnobs ({ 0.5f, 0.5f, 0.5f, c.tone });
        if (c.lane)
            runner.setLaneConstant (3, c.laneValue);
        auto b = nodetest::silence (64);
        runner.process (b);
        EXPECT_NEAR (combOf (runner).tone.getTargetValue(), c.expected, 1.0e-6f) << c.tone << " " << c.laneValue;
    }
}

// Reset empties both delay lines at once; only the one-sample loop state and the loop filters'
// states remain, so the ringing stops instead of running on.
TEST (FxNodeComb, ResetEmptiesTheDelayLines)
{
    const double fs = 48000.0;
    auto ringing = [fs] (bool resetFirst) {
        auto runner = settledComb (fs, { 0.5f, 0.5f, 1.0f, 0.5f }, false);
        auto noise = nodetest::whiteNoise ((int) (0.2 * fs), 0.5f);
        runner->process (noise);
        if (resetFirst)
            runner->getNode().reset();
        auto after = nodetest::silence ((int) (0.3 * fs));
        runner->process (after);
        return measure::rms (after, 0, (int) (0.05 * fs));
    };

    const double withReset = ringing (true), without = ringing (false);
    // What is left re-enters through a single loop sample: a twentieth of the full ringing.
    EXPECT_GT (without, 0.1);
    EXPECT_LT (withReset, 0.1 * without);
}
