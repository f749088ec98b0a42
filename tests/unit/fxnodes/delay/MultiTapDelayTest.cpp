#include "DelayTestSupport.h"

using namespace mbfx::nodes;

using namespace delaytest;

namespace
{
    constexpr auto kMTap = EffectType::multiTapDelay;

    // Taps at t x s^3, + t x s^2, + t x s, feedback after + t; each line delays by its own whole
    // and fractional part, and the chain input enters the first line one sample late.
    struct Line
    {
        int whole;
        double fraction;
    };

    Line lineDelay (double seconds)
    {
        const double y = seconds * fs;
        return { (int) std::floor (y), y - std::floor (y) };
    }

    // Tone filter at rest in low-pass mode with knob4 = 1: 160 Hz high-pass, 18 kHz low-pass.
    const double mtapH0 = firstFilteredSample (cutoffAt (0.0, 160.0, 1500.0), cutoffAt (1.0, 300.0, 18000.0), fs);
}

TEST (FxNodeMTapDelay, SpreadQuarterPutsTapsAtPowersOfTheRatioWithTheirWeights)
{
    // knob1 = 1 (t = 1 s), knob2 = 1 (s = 0.25): lines of 689.0625, 2756.25, 11025 and 44100
    // samples. A small impulse stays in the saturator's linear range; each tap's first sample is
    // 0.91 x its weight (0.85, 0.9, 0.95) x the line fractions x the filtered chain input.
    const float amplitude = 0.04f;
    auto owner = makeRunner (kMTap, { 1.0f, 1.0f, 0.5f, 1.0f }, { 0, 0, 0, 0 }, 120.0f, fs, blockSize);
    const int i0 = settleSamples;
    auto io = nodetest::impulse (i0 + 60000, i0, amplitude);
    owner->process (io, blockSize);

    const Line lines[] = { lineDelay (0.015625), lineDelay (0.0625), lineDelay (0.25) };
    const double weights[] = { 0.7735, 0.819, 0.8645 };
    const double chainFirst = saturator (0.25 * amplitude) * mtapH0;

    int onset = i0 + 1;
    double carried = 1.0;
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE (k);
        onset += lines[k].whole;
        carried *= 1.0 - lines[k].fraction;
        EXPECT_EQ (measure::firstAbove (io, 0, 1.0e-9f, onset - 400, onset + 10), onset);
        EXPECT_NEAR (io.getSample (0, onset), 4.0999999 * weights[k] * carried * chainFirst, 1.0e-3 * chainFirst);
        EXPECT_EQ (io.getSample (1, onset), io.getSample (0, onset));
    }

    // The fourth line (1 s, exactly the longest time) hands the signal back into the chain:
    // tap 0 sounds again after t x 1.328125 plus one sample plus the first line.
    const int returned = i0 + 1 + 689 + 2756 + 11025 + 44100 + 1 + 689;
    EXPECT_EQ (measure::firstAbove (io, 0, 1.0e-9f, returned - 2000), returned);
}

TEST (FxNodeMTapDelay, WideSpreadPutsTapsAtPoint729Point81AndPoint9)
{
    // knob2 = 0 (s = 0.9): taps after 0.729, 1.539 and 2.439 s with t = 1 s, and the repeat of
    // the first tap after 3.439 s + 0.729 s. Positions within a sample (line rounding).
    auto owner = makeRunner (kMTap, { 1.0f, 0.0f, 0.5f, 1.0f }, { 0, 0, 0, 0 }, 120.0f, fs, blockSize);
    const int i0 = settleSamples;
    auto io = nodetest::impulse (i0 + (int) (4.2 * fs), i0, 0.04f);
    owner->process (io, blockSize);

    for (double seconds : { 0.729, 1.539, 2.439, 3.439 + 0.729 })
    {
        SCOPED_TRACE (seconds);
        const int expected = i0 + (int) std::floor (seconds * fs);
        const int found = measure::firstAbove (io, 0, 1.0e-9f, expected - 3000);
        EXPECT_GE (found, expected - 1);
        EXPECT_LE (found, expected + 3);
    }
}

TEST (FxNodeMTapDelay, FeedbackGainFollowsKnob3)
{
    // The returned first tap over the first one: g = 0.08 + 0.97 f^0.9 times the saturator's
    // slope, the fractions of lines 1 to 4 (0.9375 x 0.75 x 1 x 1) and one more filter pass.
    struct Case
    {
        float knob3;
        double g;
    };
    const Case cases[] = { { 0.0f, 0.0802 }, { 0.5f, 0.5998 }, { 1.0f, 1.05 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knob3);
        auto owner = makeRunner (kMTap, { 1.0f, 1.0f, c.knob3, 1.0f }, { 0, 0, 0, 0 }, 120.0f, fs, blockSize);
        const int i0 = settleSamples;
        auto io = nodetest::impulse (i0 + 60000, i0, 0.004f);
        owner->process (io, blockSize);

        const int first = i0 + 1 + 689;
        const int returned = first + 2756 + 11025 + 44100 + 1 + 689;
        const double ratio = io.getSample (0, returned) / io.getSample (0, first);
        EXPECT_NEAR (ratio, c.g * 0.957499 * 0.9375 * 0.75 * mtapH0, 0.003 * c.g);
    }
}

TEST (FxNodeMTapDelay, WidthShortensTheRightTimeAndCrossesTheFeedback)
{
    // Width on: the right line runs at 0.9 t. A left-only impulse reaches the right channel only
    // through the feedback: 0.78 of the left feedback enters the right chain, while the left
    // chain gets -0.33 of it back.
    auto owner = makeRunner (kMTap, { 1.0f, 1.0f, 0.5f, 1.0f }, { 0, 1, 0, 0 }, 120.0f, fs, blockSize);
    const int i0 = settleSamples;
    auto io = nodetest::silence (i0 + 61000);
    io.setSample (0, i0, 0.004f);
    owner->process (io, blockSize);

    const int feedbackAt = i0 + 1 + 689 + 2756 + 11025 + 44100; // left line 3 hands over
    const Line rightFirst = lineDelay (0.9 * 0.015625);
    const int rightOnset = feedbackAt + 1 + rightFirst.whole;
    const int leftOnset = feedbackAt + 1 + 689;

    EXPECT_EQ (measure::firstAbove (io, 1, 0.0f), rightOnset);
    EXPECT_EQ (measure::firstAbove (io, 0, 1.0e-12f, leftOnset - 2000), leftOnset);

    const double ratio = io.getSample (1, rightOnset) / io.getSample (0, leftOnset);
    EXPECT_NEAR (ratio, (0.78 * (1.0 - rightFirst.fraction)) / (-0.33 * (1.0 - 0.0625)), 0.01);
}
