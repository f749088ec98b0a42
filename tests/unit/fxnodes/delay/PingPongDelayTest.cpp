#include "DelayTestSupport.h"

using namespace mbfx::nodes;

using namespace delaytest;

namespace
{
    constexpr auto kPingPong = EffectType::pingPongDelay;

    // Synced notes at 120 bpm: 1/32 = 0.0625 s and 1/16 = 0.125 s (3000 and 6000 samples at
    // 48 kHz, reads without interpolation).
    const float knob1of32 = syncKnobFor (15);
    const float knob1of16 = syncKnobFor (12);
}

TEST (FxNodePingPongDelay, PingAndPongTimesSetTheFirstEchoOfEachSide)
{
    struct Case
    {
        float knob1, knob2, sync1, sync2;
        double ping, pong;
    };
    const Case cases[] = {
        { 0.5f, 0.25f, 0, 0, 0.17320625, 0.072105 },
        { 0.0f, 1.0f, 0, 0, 0.030134, 1.0 },
        { 1.0f, 0.75f, 0, 0, 1.0, 0.416179 },
        { 0.5f, 0.5f, 1, 0, 0.1665, 0.17320625 }, // ping synced to 1/8T
        { 0.5f, 1.0f, 0, 1, 0.17320625, 1.0 },    // pong synced to 1/1, held to 1 s
        { 0.0f, 0.0f, 1, 1, 0.03, 0.03 },         // 1/128 held to 0.03 s
    };

    const double h0 = firstFilteredSample (cutoffAt (0.0, 25.0, 1500.0), cutoffAt (1.0, 200.0, 18000.0), fs);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.knob1 << " / " << c.knob2 << " sync " << c.sync1 << c.sync2);
        auto owner = makeRunner (kPingPong, { c.knob1, c.knob2, 0.0f, 1.0f }, { c.sync1, c.sync2, 0, 0 }, 120.0f, fs, blockSize);
        const int longest = (int) (std::max (c.ping, c.pong) * fs);
        auto io = nodetest::impulse (settleSamples + longest + 100, settleSamples);
        owner->process (io, blockSize);

        EXPECT_NEAR (measuredDelay (io, 0, settleSamples, h0), c.ping * fs, 0.03);
        EXPECT_NEAR (measuredDelay (io, 1, settleSamples, h0), c.pong * fs, 0.03);
    }
}

TEST (FxNodePingPongDelay, LeftInputAlternatesLeftRightLeftRight)
{
    // Ping 3000 samples, pong 6000: the echoes of a left-only impulse start on the left after
    // the ping time, on the right after ping + pong, on the left again after 2 ping + pong ...
    const double fs = 48000.0;
    auto owner = makeRunner (kPingPong, { knob1of32, knob1of16, 0.5f, 1.0f }, { 1, 1, 0, 0 }, 120.0f, fs, blockSize);
    const int i0 = settleSamples;
    auto io = nodetest::silence (i0 + 40000);
    io.setSample (0, i0, 1.0f);
    owner->process (io, blockSize);

    struct Echo
    {
        int channel, start, end;
    };
    const Echo echoes[] = { { 0, 3000, 12000 }, { 1, 9000, 18000 }, { 0, 12000, 21000 }, { 1, 18000, 27000 }, { 0, 21000, 30000 } };

    for (const auto& e : echoes)
    {
        SCOPED_TRACE (e.start);
        // Anything left of the previous echo on the same side has decayed far below 1e-7.
        EXPECT_EQ (measure::firstAbove (io, e.channel, 1.0e-7f, i0 + e.start - 2000, i0 + e.end), i0 + e.start);
    }

    EXPECT_EQ (measure::firstAbove (io, 1, 0.0f), i0 + 9000) << "nothing reaches the right before ping + pong";
}

TEST (FxNodePingPongDelay, FeedbackCrossesWithTheGainOfKnob3)
{
    // A quiet 1 kHz burst: its first echo on the left after the ping time, the crossed repeat on
    // the right after the pong time, scaled by g = 1.08 f^0.8 (f held to 0.0001..0.999999), the
    // saturator's slope and one more pass through the tone filter.
    const double fs = 48000.0;
    const double f = 1000.0;
    const int burst = 2400;
    const double filter = measure::onePoleHighpass (f, cutoffAt (0.0, 25.0, 1500.0), fs) * measure::onePoleLowpass (f, cutoffAt (1.0, 200.0, 18000.0), fs);

    for (float knob3 : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (knob3);
        const double amount = std::min (0.999999, std::max (0.0001, (double) knob3));
        const double expected = 1.08 * std::pow (amount, 0.8) * 0.957499 * filter;

        auto owner = makeRunner (kPingPong, { knob1of32, knob1of16, knob3, 1.0f }, { 1, 1, 0, 0 }, 120.0f, fs, blockSize);
        const int i0 = settleSamples;
        auto io = toneBurst (i0 + 12000, i0, burst, f, fs, 0.01f, 1);
        owner->process (io, blockSize);

        const double first = measure::rms (io, 0, i0 + 3000 + 96, i0 + 3000 + burst - 96);
        const double crossed = measure::rms (io, 1, i0 + 9000 + 96, i0 + 9000 + burst - 96);
        EXPECT_NEAR (first / (0.01 / std::sqrt (2.0)), filter, 0.003);
        EXPECT_NEAR (crossed / first, expected, 0.01 * expected + 1.0e-6);
    }
}

TEST (FxNodePingPongDelay, ToneFilterRangesAndModes)
{
    // Ping-pong ranges: high-pass 25..1500 Hz, low-pass 200..18000 Hz (below fs/2).
    const double fs = 48000.0;
    struct Case
    {
        float mode, knob4;
        double f;
    };
    const Case cases[] = { { 0, 0.0f, 1000.0 }, { 0, 0.3f, 5000.0 }, { 1, 1.0f, 300.0 }, { 1, 0.6f, 300.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " knob4 " << c.knob4);
        const double hp = cutoffAt (c.mode > 0 ? c.knob4 : 0.0, 25.0, 1500.0);
        const double lp = cutoffAt (c.mode > 0 ? 1.0 : c.knob4, 200.0, 18000.0);
        const double expected = measure::onePoleHighpass (c.f, hp, fs) * measure::onePoleLowpass (c.f, lp, fs);

        // Ping 1/8 note: 12000 samples.
        auto owner = makeRunner (kPingPong, { syncKnobFor (9), knob1of16, 0.0f, c.knob4 }, { 1, 1, 0, c.mode }, 120.0f, fs, blockSize);
        auto io = nodetest::silence (settleSamples + 24000);
        const auto tone = nodetest::sine (24000, c.f, fs, 0.5f);
        io.copyFrom (0, settleSamples, tone, 0, 0, 24000);
        owner->process (io, blockSize);

        const int from = settleSamples + 12000 + 3000;
        const double level = measure::sineAmplitude (io, 0, from, from + 4800, c.f, fs) / 0.5;
        EXPECT_NEAR (level, expected, 0.002 * expected + 1.0e-5);
    }
}
