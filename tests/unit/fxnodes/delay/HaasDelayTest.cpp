/*
 * Checks the Haas delay node. Each test builds a runner with set knobs, buttons, tempo and sample
 * rate, passes an impulse, sine or constant buffer through it, and compares each channel's
 * measured delay or gain with values worked out from the knob and lane mappings.
 */
#include "DelayTestSupport.h"

using namespace mbfx::nodes;

using namespace delaytest;

namespace
{
    constexpr auto kHaas = EffectType::haasDelay;
    constexpr int haasBlockSize = 256;
}

TEST (FxNodeHaas, EachChannelIsUndelayedOrDelayedOneToFortyMilliseconds)
{
    // Delay = 0.001 + 0.039 x knob above 0, else 0 (which reads one sample back). No filter or
    // feedback, and 0.25 x 4 = 1: the echo is the impulse itself, split by the fraction.
    struct Case
    {
        double fs;
        float knob1, knob2;
        double left, right;
    };
    const Case cases[] = {
        { 44100.0, 0.0f, 1.0f, 1.0 / 44100.0, 0.04 },
        { 44100.0, 0.5f, 0.0f, 0.0205, 1.0 / 44100.0 },
        { 44100.0, 1.0f, 0.25f, 0.04, 0.01075 },
        { 48000.0, 0.1f, 0.9f, 0.0049, 0.0361 },
        { 192000.0, 1.0f, 0.5f, 0.04, 0.0205 },
        { 384000.0, 0.75f, 1.0f, 0.03025, 0.04 }, // 40 ms is 15360 samples here
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, " << c.knob1 << " / " << c.knob2);
        auto owner = makeRunner (kHaas, { c.knob1, c.knob2, 0.0f, 0.0f }, { 0, 0, 0, 0 }, 120.0f, c.fs, haasBlockSize);
        const int i0 = 1000;
        // The buffer runs 41 ms past the impulse, so even a 40 ms echo lands inside it; at 384000
        // Hz that is 1000 + 15744 samples.
        auto io = nodetest::impulse (i0 + (int) (0.041 * c.fs), i0);
        owner->process (io, haasBlockSize);

        // With no filter the first-sample factor is 1.0, and the expected delay is in samples:
        // 0.0205 x 44100 = 904.05.
        EXPECT_NEAR (measuredDelay (io, 0, i0, 1.0), c.left * c.fs, 0.01);
        EXPECT_NEAR (measuredDelay (io, 1, i0, 1.0), c.right * c.fs, 0.01);
    }
}

TEST (FxNodeHaas, GainKnobSpansZeroToTwelveDecibelsAndRampsPerSample)
{
    struct Case
    {
        float knob3;
        double gain;
    };
    // Half the knob gives 6 dB, which is 10^(6/20) = 1.995262. Full knob gives 12 dB, which is
    // 3.981072.
    const Case cases[] = { { 0.0f, 1.0 }, { 0.5f, 1.995262 }, { 1.0f, 3.981072 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knob3);
        auto owner = makeRunner (kHaas, { 0.0f, 0.0f, c.knob3, 0.0f }, { 0, 0, 0, 0 }, 120.0f, 44100.0, haasBlockSize);
        auto io = nodetest::sine (2048, 1000.0, 44100.0, 0.2f);
        const auto input = io;
        owner->process (io, haasBlockSize);
        // Both delay knobs are at 0, so the output is the input read one sample back, times the
        // gain. Starting at sample 100 skips the buffer start.
        for (int i = 100; i < 2048; i += 97)
            EXPECT_NEAR (io.getSample (0, i), c.gain * input.getSample (0, i - 1), 1.0e-5);
    }

    // 0 -> +12 dB at a block start: a linear ramp of floor(44100 x 0.0003) = 13 samples.
    auto owner = makeRunner (kHaas, { 0.0f, 0.0f, 0.0f, 0.0f }, { 0, 0, 0, 0 }, 120.0f, 44100.0, haasBlockSize);
    auto io = juce::AudioBuffer<float> (2, 2 * haasBlockSize);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (io.getWritePointer (ch), 0.1f, io.getNumSamples());
    // Knob index 2 (knob3) is set to full just before block 1, so the ramp starts at sample
    // haasBlockSize.
    owner->process (io, haasBlockSize, [&] (int blockIndex, long long) { if (blockIndex == 1) owner->setKnob (2, 1.0f); });

    for (int i = 0; i <= 14; ++i)
    {
        SCOPED_TRACE (i);
        // At i = 0 the gain is 1 + 2.981072/13, about 1.229. From i = 12 on it holds at 3.981072.
        const double expected = 1.0 + (3.981072 - 1.0) * std::min (i + 1, 13) / 13.0;
        EXPECT_NEAR (io.getSample (0, haasBlockSize + i) / 0.1, expected, 1.0e-4);
        // The gain ramp is identical on both channels.
        EXPECT_EQ (io.getSample (1, haasBlockSize + i), io.getSample (0, haasBlockSize + i));
    }
}

TEST (FxNodeHaas, LanesMoveEachDelayBetweenZeroAndFortyMilliseconds)
{
    // delay + lane x (0.04 - delay), held to 0..40 ms: +1 reaches 40 ms from anywhere, -1 reaches
    // 0 only from 20 ms or less. Lane 1 moves the left delay, lane 2 the right one.
    struct Case
    {
        float knob, lane;
        double seconds;
    };
    // Third case: knob 0.75 gives 0.03025 s, and lane -1 takes off 0.04 - 0.03025, which leaves
    // 0.0205 s.
    const Case cases[] = {
        { 0.25f, 1.0f, 0.04 },
        { 0.25f, -1.0f, 0.0 },
        { 0.75f, -1.0f, 2 * 0.03025 - 0.04 },
        { 0.5f, 0.5f, 0.0205 + 0.5 * 0.0195 },
    };

    const int glideSamples = (int) (6.0 * fs); // the times glide (0.35 s) to where the lanes put them

    for (const auto& c : cases)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            SCOPED_TRACE (testing::Message() << "knob " << c.knob << " lane " << c.lane << " channel " << channel);
            std::array<float, 4> knobs { 0.0f, 0.0f, 0.0f, 0.0f };
            // The knob and the lane share the channel index, so lane 0 moves only the left delay.
            knobs[(size_t) channel] = c.knob;
            auto owner = makeRunner (kHaas, knobs, { 0, 0, 0, 0 }, 120.0f, fs, haasBlockSize);
            owner->setLaneConstant (channel, c.lane);

            auto io = nodetest::impulse (glideSamples + 2000, glideSamples);
            owner->process (io, haasBlockSize);

            // A delay of zero still reads one sample back, so the expected value is 1 sample.
            const double expected = c.seconds > 0.0 ? c.seconds * fs : 1.0;
            EXPECT_NEAR (measuredDelay (io, channel, glideSamples, 1.0), expected, 0.01);
            // The other channel keeps knob 0 and no lane, so it must stay at exactly one sample.
            EXPECT_NEAR (measuredDelay (io, 1 - channel, glideSamples, 1.0), 1.0, 1.0e-6);
        }
    }
}
