#include "DelayTestSupport.h"

#include <limits>

using namespace mbfx::nodes;

// Behaviour all five delay types share: the 0.35 s glide of their delay times, and tone filter
// cutoffs that stay below Nyquist at every sample rate.

using namespace delaytest;

namespace
{
    // The glided time of a channel at the end of the last block (the work block holds one
    // delay time per sample).
    float glidedTime (NodeRunner& runner, int channel, int lastBlockSize)
    {
        return runner.getNode().followerBlock.getSample (channel, lastBlockSize - 1);
    }

    struct GlideCase { EffectType type; int knob; float from, to; };
}

TEST (FxNodeDelayGlide, TimesGlideWithTheTimeConstantAndArriveExactly)
{
    // A time change moves the delay 1 - 1/e of the way in 0.35 s and then lands on the new time
    // exactly (a follower on the absolute time would stall 5 to 20 samples short at 44.1 kHz).
    const int bs = 441;                    // 0.35 s = 35 blocks
    const GlideCase cases[] = {
        { EffectType::simpleDelay, 0, 0.5f, 1.0f }, { EffectType::simpleDelay, 0, 1.0f, 0.0f }, { EffectType::pingPongDelay, 0, 0.5f, 1.0f }, { EffectType::pingPongDelay, 1, 0.3f, 0.9f },
        { EffectType::reverseDelay, 0, 0.5f, 1.0f }, { EffectType::multiTapDelay, 0, 0.5f, 1.0f }, { EffectType::multiTapDelay, 0, 1.0f, 0.2f }, { EffectType::haasDelay, 0, 0.25f, 1.0f }, { EffectType::haasDelay, 1, 1.0f, 0.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << numberOf (c.type) << " knob" << c.knob + 1 << " " << c.from << " -> " << c.to);
        const int channel = c.type == EffectType::pingPongDelay || c.type == EffectType::haasDelay ? c.knob : 0;

        std::array<float, 4> knobs { 0.5f, 0.5f, 0.0f, 1.0f };
        knobs[(size_t) c.knob] = c.from;
        auto owner = makeRunner (c.type, knobs, { 0, 0, 0, 0 }, 120.0f, fs, bs);
        runSilence (*owner, 50 * bs, bs);
        const float start = glidedTime (*owner, channel, bs);

        // Where a node set to the new value from the start stands.
        knobs[(size_t) c.knob] = c.to;
        auto reference = makeRunner (c.type, knobs, { 0, 0, 0, 0 }, 120.0f, fs, bs);
        runSilence (*reference, bs, bs);
        const float target = glidedTime (*reference, channel, bs);
        ASSERT_NE (start, target);

        owner->setKnob (c.knob, c.to);
        runSilence (*owner, 35 * bs, bs);
        const double moved = (glidedTime (*owner, channel, bs) - start) / (double) (target - start);
        EXPECT_NEAR (moved, 1.0 - std::exp (-1.0), 1.0e-3);

        runSilence (*owner, (int) (8.0 * fs), bs);
        EXPECT_EQ (glidedTime (*owner, channel, bs), target);
    }
}

TEST (FxNodeDelayGlide, ArrivedTimeGivesTheExactEchoPosition)
{
    // Simple delay, knob1 0.5 -> 1: after the glide the echo of an impulse comes exactly one
    // second (44100 samples) later, with no fraction.
    const int bs = 512;
    auto owner = makeRunner (EffectType::simpleDelay, { 0.5f, 0.5f, 0.0f, 1.0f }, { 0, 0, 0, 0 }, 120.0f, fs, bs);
    runSilence (*owner, bs * 20, bs);
    owner->setKnob (0, 1.0f);
    runSilence (*owner, (int) (8.0 * fs), bs);

    auto io = nodetest::impulse (50000, 10);
    owner->process (io, bs);
    const double h0 = firstFilteredSample (cutoffAt (0.0, 25.0, 1500.0), cutoffAt (1.0, 250.0, 17000.0), fs);
    EXPECT_EQ (measure::firstAbove (io, 0, 1.0e-12f, 11), 10 + 44100);
    EXPECT_NEAR (io.getSample (0, 10 + 44100), h0, 1.0e-6);
}

TEST (FxNodeDelayToneFilter, CutoffsStayBelowNyquistAtEverySampleRate)
{
    // The low-pass tops are min(fs/2, 17000 or 18000): exactly Nyquist at 22.05 and 32 kHz,
    // where the coefficient tan(pi fc / fs) blows up. Every coefficient, after reset (which maps
    // the positions without their clamp) and after the updates, stays that of a cutoff of at
    // most 0.49 fs; elsewhere it is the mapped cutoff itself.
    struct Range { EffectType type; double lpMin, lpTop, hpMin, hpMax; };
    const Range ranges[] = {
        { EffectType::simpleDelay, 250.0, 17000.0, 25.0, 1500.0 }, { EffectType::pingPongDelay, 200.0, 18000.0, 25.0, 1500.0 },
        { EffectType::reverseDelay, 200.0, 18000.0, 25.0, 1500.0 }, { EffectType::multiTapDelay, 300.0, 18000.0, 160.0, 1500.0 },
    };

    for (const auto& r : ranges)
    {
        for (double fs : { 22050.0, 32000.0, 44100.0, 96000.0 })
        {
            for (float mode : { 0.0f, 1.0f })
            {
                SCOPED_TRACE (testing::Message() << "type " << numberOf (r.type) << " at " << fs << " Hz, mode " << mode);
                auto owner = makeRunner (r.type, { 0.5f, 0.5f, 0.9f, 1.0f }, { 0, 0, 0, mode }, 120.0f, fs, 256);
                auto& node = owner->getNode();

                const double lpTop = std::max (std::min (fs / 2, r.lpTop), r.lpMin);
                const double limit = onePoleG (measure::heldCutoffRatio * fs, fs);
                EXPECT_LE (node.lowpass->G, limit + 1.0e-6);
                EXPECT_GT (node.lowpass->G, 0.0f);

                auto io = nodetest::whiteNoise ((int) (0.5 * fs), 1.0f);
                owner->process (io, 256);
                EXPECT_LE (measure::peak (io), 16.0f);

                // Low-pass at its top in either mode (knob4 = 1); high-pass at its top in
                // high-pass mode, at its bottom otherwise.
                const double lpExpected = onePoleG (measure::heldCutoff (cutoffAt (1.0, r.lpMin, lpTop), fs), fs);
                const double hpExpected = onePoleG (cutoffAt (mode > 0 ? 1.0 : 0.0, r.hpMin, r.hpMax), fs);
                EXPECT_NEAR (node.lowpass->G, lpExpected, 1.0e-5);
                EXPECT_NEAR (node.highpass->G, hpExpected, 1.0e-5);
            }
        }
    }
}
