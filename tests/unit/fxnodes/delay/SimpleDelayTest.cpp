#include "DelayTestSupport.h"

#include "fxnodes/delay/SimpleDelay.h"

using namespace mbfx::nodes;

using namespace delaytest;

namespace
{
    constexpr auto kSimpleDelay = EffectType::simpleDelay;

    // Tone filter at rest in low-pass mode with knob4 = 1: high-pass at 25 Hz, low-pass at the
    // top of its range, min(fs/2, 17000).
    double restingH0 (double rate)
    {
        return firstFilteredSample (cutoffAt (0.0, 25.0, 1500.0), cutoffAt (1.0, 250.0, std::min (rate / 2, 17000.0)), rate);
    }

    std::unique_ptr<NodeRunner> makeSimple (std::array<float, 4> knobs, std::array<float, 4> buttons,
                                            float bpm = 120.0f, double rate = fs)
    {
        return makeRunner (kSimpleDelay, knobs, buttons, bpm, rate, blockSize);
    }
}

TEST (FxNodeSimpleDelay, EchoPositionsFollowTimeOffsetAndTempoSync)
{
    struct Case
    {
        float knob1, knob2;
        bool sync;
        float bpm;
        double leftSeconds, rightSeconds;
    };
    const Case cases[] = {
        // Free times: mapLogRange (knob, 0.03, 1); right = left x ratio (0.7 .. 1.3).
        { 0.5f, 0.5f, false, 120.0f, 0.17320625, 0.17320625 },
        { 0.0f, 0.5f, false, 120.0f, 0.030134, 0.030134 },
        { 0.25f, 0.5f, false, 120.0f, 0.072105, 0.072105 },
        { 0.75f, 0.5f, false, 120.0f, 0.416179, 0.416179 },
        { 0.5f, 1.0f, false, 120.0f, 0.17320625, 0.17320625 * 1.29999995 },
        { 0.5f, 0.0f, false, 120.0f, 0.17320625, 0.17320625 * 0.7 },
        { 0.5f, 0.75f, false, 120.0f, 0.17320625, 0.17320625 * 1.0375 },
        // Longest time with the largest offset: 1.3 s on the right, inside the ring.
        { 1.0f, 1.0f, false, 120.0f, 1.0, 1.29999995 },
        // Synced: note lengths held to 0.03..1 s.
        { 1.0f, 0.5f, true, 120.0f, 1.0, 1.0 },       // 1/1 = 2 s
        { 0.0f, 0.5f, true, 120.0f, 0.03, 0.03 },     // 1/128 = 0.015625 s
        { 0.5f, 0.5f, true, 120.0f, 0.1665, 0.1665 }, // 1/8T = 19.98 / 120
        { 0.7045f, 0.5f, true, 120.0f, 0.5, 0.5 },    // 1/4
        { 0.7045f, 0.5f, true, 90.0f, 60.0 / 90.0, 60.0 / 90.0 },
        { 1.0f, 1.0f, true, 120.0f, 1.0, 1.29999995 },
    };

    const double h0 = restingH0 (fs);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "knob1 " << c.knob1 << " knob2 " << c.knob2 << " sync " << c.sync
                                         << " bpm " << c.bpm);
        auto owner = makeSimple ({ c.knob1, c.knob2, 0.0f, 1.0f }, { c.sync ? 1.0f : 0.0f, 0, 0, 0 }, c.bpm);
        auto& runner = *owner;

        const int longest = (int) (std::max (c.leftSeconds, c.rightSeconds) * fs);
        auto io = nodetest::impulse (settleSamples + longest + 100, settleSamples);
        runner.process (io, blockSize);

        // The free times are given to six digits: within 0.03 samples.
        EXPECT_NEAR (measuredDelay (io, 0, settleSamples, h0), c.leftSeconds * fs, 0.03);
        EXPECT_NEAR (measuredDelay (io, 1, settleSamples, h0), c.rightSeconds * fs, 0.03);
    }
}

TEST (FxNodeSimpleDelay, FeedbackSetsTheDecayPerRepeat)
{
    // A quiet 1 kHz burst stays in the saturator's linear range (slope 0.957499); every repeat
    // passes the tone filter once more. knob3 = 0 still feeds back 0.01 (gain 0.0271).
    const double f = 1000.0;
    const int D = 7638; // knob1 = 0.5: 7638.4 samples
    const int burst = 2205;
    const double filter = measure::onePoleHighpass (f, cutoffAt (0.0, 25.0, 1500.0), fs)
                          * measure::onePoleLowpass (f, cutoffAt (1.0, 250.0, 17000.0), fs);

    for (float knob3 : { 0.0f, 0.25f, 0.5f, 0.9f })
    {
        SCOPED_TRACE (knob3);
        const double amount = std::max (0.01, (double) knob3);
        const double expectedRatio = 1.08 * std::pow (amount, 0.8) * 0.957499 * filter;

        auto owner = makeSimple ({ 0.5f, 0.5f, knob3, 1.0f }, { 0, 0, 0, 0 });
        auto& runner = *owner;
        auto io = toneBurst (settleSamples + 3 * D + burst + 100, settleSamples, burst, f, fs, 0.01f);
        runner.process (io, blockSize);

        const int i0 = settleSamples;
        const double first = measure::rms (io, 0, i0 + D + 100, i0 + D + burst - 100);
        const double second = measure::rms (io, 0, i0 + 2 * D + 100, i0 + 2 * D + burst - 100);
        EXPECT_NEAR (first / (0.01 / std::sqrt (2.0)), filter, 0.005);
        EXPECT_NEAR (second / first, expectedRatio, 0.01 * expectedRatio + 1.0e-4);
    }
}

TEST (FxNodeSimpleDelay, FullFeedbackSustainsWithinTheSaturatorBound)
{
    // knob3 = 1: loop gain 1.08 x 0.957499 > 1, so a burst builds up to the saturation level
    // and stays there; the output is the loop content (at most about 1.0015) times 4.
    const int D = 1329; // knob1 = 0: 0.030134 s
    const int total = settleSamples + 120 * D;
    auto owner = makeSimple ({ 0.0f, 0.5f, 1.0f, 1.0f }, { 0, 0, 0, 0 });
    auto& runner = *owner;
    auto io = toneBurst (total, settleSamples, 600, 1000.0, fs, 0.2f);
    runner.process (io, blockSize);

    const double early = measure::rms (io, 0, settleSamples + D, settleSamples + 2 * D);
    const double late = measure::rms (io, 0, total - 2 * D, total);
    EXPECT_GT (late, 2.0 * early);
    EXPECT_LE (measure::peak (io, settleSamples), 4.0f * 1.0015f * 1.01f);
}

TEST (FxNodeSimpleDelay, CrossFeedbackAlternatesTheRepeatsBetweenChannels)
{
    // Left-only impulse. Without cross-feedback the right channel stays silent; with it (after
    // its 22-block ramp) every other repeat moves to the other side, as in the ping-pong delay.
    const int D = 1329;
    for (float xfeed : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (xfeed);
        auto owner = makeSimple ({ 0.0f, 0.5f, 0.5f, 1.0f }, { 0, 0, xfeed, 0 });
        auto& runner = *owner;
        auto io = nodetest::silence (settleSamples + 5 * D);
        io.setSample (0, settleSamples, 1.0f);
        runner.process (io, blockSize);

        for (int repeat = 1; repeat <= 4; ++repeat)
        {
            SCOPED_TRACE (repeat);
            const int from = settleSamples + repeat * D - 2, to = from + D - 4;
            const double left = measure::rms (io, 0, from, to), right = measure::rms (io, 1, from, to);
            const bool onLeft = xfeed == 0.0f || repeat % 2 == 1;

            // The other side holds at most the 25 Hz high-pass tail of the previous repeat.
            EXPECT_GT (onLeft ? left : right, 1.0e-3);
            EXPECT_LT (onLeft ? right : left, 0.01 * (onLeft ? left : right));
        }

        if (xfeed == 0.0f)
        {
            EXPECT_EQ (measure::rms (io, 1, 0, io.getNumSamples()), 0.0) << "the right channel must stay exactly silent";
        }
    }
}

TEST (FxNodeSimpleDelay, ToneFilterSwitchesBetweenLowPassAndHighPass)
{
    // Level of the first echo of a steady sine: the high-pass (25..1500 Hz) then the low-pass
    // (250..17000 Hz); the mode button chooses which one follows knob4 while the other rests at
    // its end of the range. A synced 1/8 note at 120 bpm (0.25 s, 12000 samples at 48 kHz) keeps
    // the read free of interpolation.
    const double rate = 48000.0;
    const int D = 12000;
    struct Case
    {
        float mode, knob4;
        double f;
    };
    const Case cases[] = {
        { 0, 0.0f, 100.0 },
        { 0, 0.0f, 4000.0 },
        { 0, 1.0f, 4000.0 },
        { 0, 0.5f, 4000.0 },
        { 1, 1.0f, 100.0 },
        { 1, 1.0f, 4000.0 },
        { 1, 0.0f, 100.0 },
        { 1, 0.5f, 100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " knob4 " << c.knob4 << " f " << c.f);
        const double hp = cutoffAt (c.mode > 0 ? c.knob4 : 0.0, 25.0, 1500.0);
        const double lp = cutoffAt (c.mode > 0 ? 1.0 : c.knob4, 250.0, 17000.0);
        const double expected = measure::onePoleHighpass (c.f, hp, rate) * measure::onePoleLowpass (c.f, lp, rate);

        auto owner = makeSimple ({ 0.568f, 0.5f, 0.0f, c.knob4 }, { 1, 0, 0, c.mode }, 120.0f, rate);
        auto& runner = *owner;
        auto io = nodetest::silence (settleSamples + 2 * D);
        const auto tone = nodetest::sine (2 * D, c.f, rate, 0.5f);
        for (int ch = 0; ch < 2; ++ch)
            io.copyFrom (ch, settleSamples, tone, ch, 0, 2 * D);
        runner.process (io, blockSize);

        // 5760 samples: whole periods of both tones, inside the first echo only.
        const int from = settleSamples + D + 3000;
        for (int ch = 0; ch < 2; ++ch)
        {
            const double level = measure::sineAmplitude (io, ch, from, from + 5760, c.f, rate) / 0.5;
            EXPECT_NEAR (level, expected, 0.002 * expected + 1.0e-5);
        }
    }
}

TEST (FxNodeSimpleDelay, TimeChangeDucksTheWriteLevelPerBlock)
{
    // The first update after construction counts as a time change: the written level ramps to
    // 0.7 over floor(fs x 0.001) = 44 blocks and back to 1 over as many. An impulse entering at
    // the start of block b is written with that block's level.
    const int bs = 64;
    struct Case
    {
        int block;
        double level;
    };
    const Case cases[] = {
        { 0, 1.0 - 0.3 / 44 },
        { 21, 0.85 },
        { 43, 0.7 },
        { 44, 0.7 + 0.3 / 44 },
        { 65, 0.85 },
        { 87, 1.0 },
        { 120, 1.0 },
    };

    const double h0 = restingH0 (fs);
    const double y = 0.17320625 * fs; // 7638.4 samples
    const int D = (int) y;
    const double f = y - D;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.block);
        auto runner = NodeRunner::ofType (kSimpleDelay, fs, bs);
        runner.setKnobs ({ 0.5f, 0.5f, 0.0f, 1.0f });
        const int i0 = c.block * bs;
        auto io = nodetest::impulse (i0 + D + 10, i0);
        runner.process (io, bs);
        EXPECT_NEAR (io.getSample (0, i0 + D) / ((1.0 - f) * h0), c.level, 2.0e-3);
    }
}

TEST (FxNodeSimpleDelay, NegativeLaneBlockShortensTimeAndCrossingLaneLengthensIt)
{
    // Lane 1 adds its signed square to both times, lane 2 adds 0.3 x its signed square to the
    // right time; a lane below 0 for the whole block subtracts, one that crosses 0 only adds.
    // Lane-moved times are held to 0.03..0.999999 s and glide there (run long enough to arrive).
    struct Case
    {
        float lane1;
        bool alternate;
        float lane2;
        double left, right;
    };
    const double t = 0.17320625;
    const Case cases[] = {
        { -0.3f, false, 0.0f, t - 0.09, t - 0.09 },
        { 0.3f, false, 0.0f, t + 0.09, t + 0.09 },
        { 0.3f, true, 0.0f, t + 0.09, t + 0.09 },
        { -0.5f, false, 0.0f, 0.03, 0.03 },
        { 0.0f, false, 0.5f, t, t + 0.3 * 0.25 },
        { 0.0f, false, -0.5f, t, t - 0.3 * 0.25 },
    };

    const double h0 = restingH0 (fs);
    const int glideSamples = (int) (7.0 * fs);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "lane1 " << c.lane1 << (c.alternate ? " alternating" : "") << " lane2 " << c.lane2);
        auto owner = makeSimple ({ 0.5f, 0.5f, 0.0f, 1.0f }, { 0, 0, 0, 0 });
        auto& runner = *owner;
        const float lane1 = c.lane1, lane2 = c.lane2;
        const bool alternate = c.alternate;
        if (lane1 != 0.0f)
            runner.setLane (0, [lane1, alternate] (long long i) { return alternate && (i % 2) ? -lane1 : lane1; });
        if (lane2 != 0.0f)
            runner.setLaneConstant (1, lane2);

        auto io = nodetest::impulse (glideSamples + (int) (0.3 * fs), glideSamples);
        runner.process (io, blockSize);
        EXPECT_NEAR (measuredDelay (io, 0, glideSamples, h0), c.left * fs, 0.02);
        EXPECT_NEAR (measuredDelay (io, 1, glideSamples, h0), c.right * fs, 0.02);
    }
}
